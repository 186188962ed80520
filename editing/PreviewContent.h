// What the previews show of an item: the date and time texts, the recurrence
// sentence, the content of an appointment or a task, the appearance read
// from the settings and colours, and the builders that read an item from the
// store and show its page.
//
// Date and time texts come through PreviewDates, which the frame sets from
// the views' date formatting (the same texts every view shows); until then
// the locale's own pictures are used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editing/HtmlItemPreview.h"
#include "pim/PimItem.h"

class COptionStore;
class CPimConnection;

struct PreviewDates {
  std::function<std::u16string(double date)> mediumDate;
  std::function<std::u16string(double date)> timeText;  // without seconds
  std::function<std::u16string(int weekday)> dayName;   // 0 Sunday .. 6 Saturday
  std::function<std::u16string(int month)> monthName;   // 1 .. 12
  std::function<double()> today;                        // the day number of today
};
void SetPreviewDates(PreviewDates dates);
// The texts in use (every member set).
const PreviewDates& CurrentPreviewDates();

// The day list of a mask (bit 0 Sunday .. bit 6 Saturday): "Monday, Wednesday & Friday".
std::u16string DayListText(std::uint32_t mask);
// The recurrence sentence; the times (start and end of the item) only with
// withTimes and not all day.
std::u16string RecurrenceText(const RecurrenceInfo& pattern, bool allDay, bool withTimes, double start,
                              double end);
// The date and time text of an appointment (line breaks as "\n").
std::u16string WhenText(double start, double end, bool allDay);

// The content of an appointment (for the occurrence start..end) and of a task.
// settings gives the texts of durations (may be null).
ApptPreviewContent ApptContentOf(const COutlookMobileAppointment& item, double start, double end,
                                 const COptionStore* settings);
TaskPreviewContent TaskContentOf(const COutlookMobileTask& item);

// The appearance of the previews from the settings ("App.PreviewSize",
// "App.PrvHdrBold", "App.PrvTextBold", "App.ImgApptPrv" / "App.ImgTaskPrv")
// and colours ("Prv.Headers", "Prv.Text", "Prv.Links"); either may be null.
PreviewAppearance PreviewAppearanceFrom(const COptionStore* settings, const COptionStore* colours,
                                        std::u16string_view face, bool eastAsian, bool appointment);

// Reads the item and shows its page in the preview (which has its viewer).
// False when the item cannot be read or the page not shown.
bool BuildApptPreview(CHtmlApptPreview& preview, CPimConnection* connection, std::uint32_t id, double start,
                      double end, const PreviewAppearance& look, const COptionStore* settings);
bool BuildTaskPreview(CHtmlTaskPreview& preview, CPimConnection* connection, std::uint32_t id,
                      const PreviewAppearance& look);
