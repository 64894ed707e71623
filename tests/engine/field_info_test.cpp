// GetFieldInfo: a field's stored name, type and width, and the error for a field the table
// lacks.
#include <string>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

TEST(FieldInfo, DescribesEachFieldWhateverTheCaseOfItsName) {
  MemEnv env;
  // Each lookup below spells its name in another case than the table does, so m_strName must come
  // back as stored, not as asked. The two columns given no type are expected as 'C'.
  env.PutFile("/db/phones.dbf", test::TableBytes({{"PHONES", 8}, {"users", 14}, {"COUNT", 5, 'N'}},
                                                 {{"1", "A", "7"}}));
  CDaoDatabase db(&env);
  db.Open("/db", true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");

  struct Case {
    const char* asked;
    const char* name;
    char type;
    long size;
  } const cases[] = {
      {"phones", "PHONES", 'C', 8}, {"USERS", "users", 'C', 14}, {"Count", "COUNT", 'N', 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    CDaoFieldInfo info;
    set.GetFieldInfo(c.asked, info);
    EXPECT_EQ(info.m_strName, c.name);
    EXPECT_EQ(info.m_type, c.type);
    EXPECT_EQ(info.m_lSize, c.size);
  }

  // Caught by hand because both the code and the text of the error are checked. FAIL ends the
  // test, so a call that throws nothing cannot pass.
  try {
    CDaoFieldInfo info;
    set.GetFieldInfo("street", info);
    FAIL() << "a missing field was described";
  } catch (const CDaoException& e) {
    EXPECT_EQ(e.m_scode, dao_error::kItemNotFound);
    EXPECT_NE(e.m_strDescription.find("'street'"), std::string::npos) << e.m_strDescription;
  }

  // The same name was found while the set was open, so the throw below comes from closing it.
  set.Close();
  CDaoFieldInfo info;
  EXPECT_THROW(set.GetFieldInfo("phones", info), CDaoException) << "a closed set describes nothing";
}

}  // namespace
}  // namespace tarvik
