/*
 * Builds the shared fixture: SetUp points the device root at the test's temporary directory, fixes
 * the clock, installs the scripted prompt and logs on a fresh connection. TearDown undoes these in
 * reverse order.
 */
#include "PimTestSupport.h"

#include "platform/fs/DeviceFs.h"
#include "platform/time/Clock.h"

namespace pimtest {

void PimTest::SetUp() {
  plat::fs::SetRoot(dir.str());
  plat::LocalTime now{};
  now.year = 2026;
  now.month = 3;
  now.day = 10;
  now.hour = 9;
  plat::Clock::Fix(now);
  SetPimPrompt(&prompt);
  conn = std::make_unique<CPimConnection>();
  ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;
}

void PimTest::TearDown() {
  conn.reset();
  SetPimPrompt(nullptr);
  plat::Clock::UseRealTime();
}

// Fields not passed stay zero from the value-initialized LocalTime; the OLE date comes from
// plat::ToOleDate.
double PimTest::Date(int y, int m, int d, int hh, int mm) {
  plat::LocalTime t{};
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = hh;
  t.minute = mm;
  double out = 0;
  plat::ToOleDate(t, out);
  return out;
}

}  // namespace pimtest
