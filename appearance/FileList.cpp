/*
 * Fills a list with the names of one folder's entries and answers lookups by index and by name.
 * Fill clears the list and makes the folder end in a backslash. It then walks the platform listing
 * once and keeps each name that the subclass's Accept approves. Name, FullPath and Find only read
 * the stored names, and every index lookup gives an empty result outside 0 to Count()-1.
 */
#include "appearance/FileList.h"

#include "platform/text/Utf.h"

int CFileList::Fill(std::u16string_view folder, std::u16string_view pattern) {
  Clear();
  folder_ = std::u16string(folder);
  if (!folder_.empty() && folder_.back() != u'\\') folder_ += u'\\';
  // The length check comes after the backslash is added, so a 259-character folder without one
  // becomes 260 characters and is refused. An empty folder also gives an empty list with no folder
  // kept.
  if (folder_.empty() || folder_.size() > kMaxFolder) {
    folder_.clear();
    return 0;
  }
  for (plat::fs::FolderEntry& entry : plat::fs::ListEntries(folder_, pattern.empty() ? u"*.*" : pattern))
    if (Accept(entry)) names_.push_back(std::move(entry.name));
  return Count();
}

void CFileList::Clear() {
  names_.clear();
  folder_.clear();
}

std::u16string CFileList::Name(int index) const {
  return index >= 0 && index < Count() ? names_[static_cast<std::size_t>(index)] : std::u16string();
}

bool CFileList::NameCopy(int index, std::u16string& out) const {
  out = Name(index);
  return index >= 0 && index < Count();
}

std::u16string CFileList::FullPath(int index) const {
  return index >= 0 && index < Count() ? folder_ + names_[static_cast<std::size_t>(index)] : std::u16string();
}

bool CFileList::FullPathCopy(int index, std::u16string& out) const {
  out = FullPath(index);
  return index >= 0 && index < Count();
}

int CFileList::Find(std::u16string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (plat::EqualNoCase(names_[static_cast<std::size_t>(i)], name)) return i;
  return -1;
}

bool CFileListIcons::Accept(const plat::fs::FolderEntry& entry) const {
  const std::u16string& n = entry.name;
  return !entry.directory && n.size() > 4 && plat::EqualNoCase(std::u16string_view(n).substr(n.size() - 4), u".ico");
}

bool CFileListPatterns::Accept(const plat::fs::FolderEntry& entry) const {
  if (entry.directory) return false;
  for (const std::u16string& pattern : patterns_)
    if (plat::fs::MatchesPattern(entry.name, pattern)) return true;
  return false;
}
