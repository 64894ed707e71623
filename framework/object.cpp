/*
 * Keeps the run-time class records in one linked list, newest first, which registrars fill and
 * FromName searches linearly. Creation by name goes through that list to the record's factory
 * pointer, while kind checks ignore it and climb the base-class pointers instead.
 */
#include "framework/object.h"

#include <cstring>

namespace {
// Head of the registry list. A plain pointer, constant-initialised, so registrations made while
// other static objects are constructed find it ready.
const CRuntimeClass* g_firstClass = nullptr;
}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr, nullptr, nullptr};
static CRuntimeClassRegistrar fw_registrar_CObject(&CObject::classCObject);

CRuntimeClassRegistrar::CRuntimeClassRegistrar(CRuntimeClass* record) {
  // Link before moving the head. Registering a record that is already the head would make it point
  // to itself, and a failed search would never end.
  record->m_pNextClass = g_firstClass;
  g_firstClass = record;
}

CObject* CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    // Compares record addresses, not names; a null base therefore gives false.
    if (c == base) return true;
  }
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
  if (!className) return nullptr;
  for (const CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass) {
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  }
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* className) {
  const CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}
