#include "appearance/PictureImport.h"

#include <algorithm>

#include "appearance/ImageCache.h"
#include "base/DataFolders.h"
#include "base/Log.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/imaging/Picture.h"
#include "settings/OptionStore.h"

namespace fs = plat::fs;

namespace {

std::u16string_view FileNameOf(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string StemOf(std::u16string_view path) {
  std::u16string_view name = FileNameOf(path);
  const std::size_t dot = name.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string WithoutSlash(std::u16string folder) {
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  return folder;
}

// Whether path lies inside folder (both device paths; folder with its slash).
bool Inside(std::u16string_view path, const std::u16string& folder) {
  const std::string p = fs::ToLinuxPath(path);
  std::string f = fs::ToLinuxPath(WithoutSlash(folder));
  if (p.empty() || f.empty()) return false;
  f += '/';
  return p.compare(0, f.size(), f) == 0;
}

// A file that reads back as a picture with both sides positive.
bool ReadsBack(const std::u16string& path) {
  plat::imaging::ArgbImage image;
  return plat::imaging::DecodePictureFile(path, image) && image.width > 0 && image.height > 0;
}

// Puts the staged folder in the place of folder: the old one is moved aside
// first and removed only once the new one is in place.
bool ReplaceFolder(const std::u16string& staged, const std::u16string& folder) {
  const std::u16string target = WithoutSlash(folder);
  const std::u16string old = target + u".old";
  fs::DeleteTree(old);
  const bool hadOld = fs::DirectoryExists(target);
  if (hadOld && !fs::MoveFile(target, old)) return false;
  if (!fs::MoveFile(WithoutSlash(staged), target)) {
    if (hadOld) fs::MoveFile(old, target);
    return false;
  }
  if (hadOld) fs::DeleteTree(old);
  return true;
}

}  // namespace

int PictureLimit() {
  const plat::device::Profile& p = plat::device::Current();
  return std::max(p.screenWidth, p.screenHeight);
}

bool WriteBitmapFile(const plat::gdi::Bitmap& bitmap, std::u16string_view path) {
  if (!bitmap.Valid() || path.empty()) return false;
  const std::string bytes = plat::imaging::EncodeBmp(plat::imaging::FromBitmap(bitmap), 24);
  return !bytes.empty() && fs::WriteFileAtomic(path, bytes);
}

std::u16string ImportPicture(std::u16string_view source, int folderIndex) {
  const std::u16string src(source);
  if (src.empty()) return src;
  if (folderIndex < CDataFolders::kImagesAppt || folderIndex > CDataFolders::kImagesNoItems) return src;
  const std::u16string folder(DataFolders().FolderPath(folderIndex).View());
  if (folder.empty()) return src;
  const int limit = PictureLimit();
  const std::u16string name = StemOf(src);

  // Everything new is made beside the folder first.
  const std::u16string staged = WithoutSlash(folder) + u".new\\";
  fs::DeleteTree(WithoutSlash(staged));
  if (!fs::CreateDirectories(staged)) {
    LogFormat(u"Picture import: cannot make %s.", staged.c_str());
    return src;
  }
  std::u16string keptName;  // the file of the new folder that is to be used
  CPicture picture;
  if (DecodePicture(src.c_str(), limit, limit, picture) && picture.bitmap) {
    const std::u16string file = name + u".bmp";
    if (WriteBitmapFile(*picture.bitmap, staged + file) && ReadsBack(staged + file))
      keptName = file;
    else
      LogFormat(u"Picture import: %s could not be written as a bitmap; the picture is used as it is.",
                src.c_str());
  }
  const bool fromInside = Inside(src, folder);
  if (keptName.empty() && fromInside) {
    // The chosen picture lives in the folder that is about to be replaced:
    // it moves into the new folder with it.
    const std::u16string file(FileNameOf(src));
    if (fs::CopyFile(src, staged + file, false)) keptName = file;
  }
  if (!ReplaceFolder(staged, folder)) {
    LogFormat(u"Picture import: %s could not be replaced.", folder.c_str());
    fs::DeleteTree(WithoutSlash(staged));
    return src;
  }
  if (!keptName.empty() && fs::FileExists(folder + keptName)) return folder + keptName;
  return src;
}

bool ImportPictureInto(COptionStore& settings, std::u16string_view key, std::u16string_view source,
                       int folderIndex) {
  COption* option = settings.FindByKey(key);
  if (!option) return false;
  return option->FromVariant(COptionValue::Text(ImportPicture(source, folderIndex)));
}
