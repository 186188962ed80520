// Picture import: a picture the user chose (or a theme brought) becomes the
// picture of appointment previews, task previews or empty views. A picture
// larger than the screen is reduced into a bitmap file in the matching
// chosen-picture folder (Images\Appt, Images\Task, Images\NoItems); one that
// already fits is used from where it is.
//
// The folder is replaced, not emptied in place: the new picture is decoded,
// written and checked in a folder beside it first, and only then the old
// folder gives way. A picture chosen from inside the folder it goes to is
// therefore never lost: it is carried over into the new folder.
//
// Threads: the window thread (it writes the data folders and the options).
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/Bitmap.h"

class COptionStore;

// The larger of the screen's width and height: no imported picture is larger
// in either direction.
int PictureLimit();

// Imports source into the chosen-picture folder folderIndex (8, 9 or 10 of
// the data folders) and returns the path to use: the reduced bitmap, the
// picture carried over into the new folder, or the source itself (it fits
// the screen, or it cannot be decoded or written). Empty for an empty source.
std::u16string ImportPicture(std::u16string_view source, int folderIndex);
// The same, storing the path in the text option `key` of settings.
bool ImportPictureInto(COptionStore& settings, std::u16string_view key, std::u16string_view source,
                       int folderIndex);

// Writes the bitmap as an uncompressed Windows bitmap file (24 bits per pixel,
// 3780 pixels per metre), whole or not at all.
bool WriteBitmapFile(const plat::gdi::Bitmap& bitmap, std::u16string_view path);
