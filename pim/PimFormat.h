// Text forms of item wrappers for tools and diagnostics: every field as a
// name and a value, in a fixed order. Dates are written "YYYY-MM-DDTHH:MM:SS"
// (empty for no date); texts have tabs, carriage returns and line feeds escaped
// as \t, \r and \n.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pim/PimItem.h"

using PimFieldList = std::vector<std::pair<std::string, std::string>>;

PimFieldList ItemFields(const COutlookMobilePIMItem& item);
std::string FormatPimDate(double date);
// Reads a date as tools take it: "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or with
// ":SS"; "none" (or nothing) is no date (NoDate) when allowNone. False with
// what is wrong in why: the form, a day the calendar does not have, or a date
// from 1 January 4501 on (the program reads those as no date).
bool ParsePimDate(const std::string& text, bool allowNone, double& out, std::string& why);
std::string EscapePimText(std::u16string_view text);
