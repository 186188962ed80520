// What the text and attendee pickers read besides their arguments: the
// settings (the remembered entry lists, the input-mode options) and the PIM
// connection the contact chooser lists contacts from. Set by the frame at
// start-up, by tests before they open a picker.
//
// Threads: set on the window thread before any picker runs; read there.
#pragma once

class COptionStore;
class CPimConnection;

struct TextPickerServices {
  COptionStore* settings = nullptr;
  CPimConnection* connection = nullptr;
};
void SetTextPickerServices(TextPickerServices services);
const TextPickerServices& CurrentTextPickerServices();
