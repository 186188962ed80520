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
std::string EscapePimText(std::u16string_view text);
