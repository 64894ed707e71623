// Fuzz target: any bytes as a table file. Opening either fails with an
// engine error or gives a table whose every row and field can be read,
// filtered and sorted, within bounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/dao.h"
#include "engine/mem_env.h"
#include "engine/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvik::MemEnv env;
  env.PutFile("/db/t.dbf", std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<tarvik::Table> table;
  if (tarvik::Table::Open(&env, "/db/t.dbf", false, &table).ok()) {
    size_t total = 0;
    for (uint32_t r = 0; r < table->record_count(); ++r) {
      total += table->IsDeleted(r);
      for (const tarvik::FieldDesc& f : table->fields()) {
        size_t n;
        const char* p = tarvik::FieldText(table->Record(r), f, &n);
        if (n > 0) total += static_cast<unsigned char>(p[n - 1]);
      }
    }
    std::string first = table->fields()[0].name;
    table.reset();
    try {
      CDaoDatabase db(&env);
      db.Open("/db", true, false, "FoxPro 2.6;");
      CDaoRecordset set(&db);
      set.m_strSort = "[" + first + "] DESC";
      set.m_strFilter = "[" + first + "] LIKE '*A*' OR [" + first + "] IS NULL";
      set.Open(dbOpenDynaset, "SELECT * FROM T");
      if (set.GetRecordCount() > 0) {
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
          total += set.GetFieldValue(first.c_str()).text.size();
        set.MoveFirst();
        set.Edit();
        set.SetFieldValue(first.c_str(), "Z");
        set.Update();
        set.AddNew();
        set.Update();
        set.MoveFirst();
        set.Delete();
      }
    } catch (const CDaoException&) {
      // A field name the condition language cannot spell, or a field type
      // that is not written as text: refused, as it should be.
    }
    if (total == 1) return 0;
  }
  return 0;
}
