/*
 * Keeps one process-wide services value, replaced whole by each set call.
 */
#include "editing/TextPickerServices.h"

namespace {
TextPickerServices g_services;
}

void SetTextPickerServices(TextPickerServices services) { g_services = services; }

const TextPickerServices& CurrentTextPickerServices() { return g_services; }
