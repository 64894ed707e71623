// The busy cursor: shown while the object lives, nested ones included, and the cursor that was
// there before comes back.
#include <gtest/gtest.h>

#include "framework/waitcursor.h"

namespace {

TEST(WaitCursorTest, ShowsTheBusyCursorAndGivesTheOldOneBack) {
  const HCURSOR wait = ::LoadCursorA(nullptr, IDC_WAIT);
  const HCURSOR cross = ::LoadCursorA(nullptr, IDC_CROSS);
  ::SetCursor(cross);
  {
    CWaitCursor busy;
    EXPECT_EQ(::GetCursor(), wait);
    {
      CWaitCursor inner;
      EXPECT_EQ(::GetCursor(), wait);
    }
    EXPECT_EQ(::GetCursor(), wait) << "an inner one ended the outer one's cursor";
  }
  EXPECT_EQ(::GetCursor(), cross);
}

}  // namespace
