// CObject and the run-time class record.
//
// Every framework object that takes part in dynamic creation derives from CObject. A class
// that wants a run-time class record declares DECLARE_DYNAMIC (name and base only) or
// DECLARE_DYNCREATE (also creatable by name) in its body and the matching IMPLEMENT_ macro in
// one .cpp file. Records are registered while static objects are constructed; lookup by name is
// possible from then on (CRuntimeClass::FromName). Records are never freed.
#pragma once

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;
  // Null for classes that cannot be created by name.
  CObject* (*m_pfnCreateObject)();
  // Next record in the registry; set by registration.
  const CRuntimeClass* m_pNextClass;

  // A new object of this class (the caller owns it), or nullptr when the class is not creatable.
  CObject* CreateObject() const;
  // True when this class is `base` or derives from it.
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  // The registered record with this exact class name, or nullptr.
  static const CRuntimeClass* FromName(const char* className);
  // A new object of the class registered under this name, or nullptr.
  static CObject* CreateObject(const char* className);
};

// Adds a record to the registry; used by IMPLEMENT_DYNAMIC / IMPLEMENT_DYNCREATE.
struct CRuntimeClassRegistrar {
  explicit CRuntimeClassRegistrar(CRuntimeClass* record);
};

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject() = default;

  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* cls) const;

  static CRuntimeClass classCObject;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)       \
 public:                                  \
  static CRuntimeClass class##class_name; \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define FW_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                             \
  CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name),                  \
                                                 RUNTIME_CLASS(base_class_name), pfnNew, nullptr}; \
  static CRuntimeClassRegistrar fw_registrar_##class_name(&class_name::class##class_name);         \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  FW_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)         \
  CObject* class_name::CreateObject() { return new class_name; } \
  FW_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)
