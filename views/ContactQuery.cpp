/*
 * Turns the Contacts settings into row options and into the label ids the painter shows, and reads
 * from the store the extra field texts that the contact wrappers do not hold. Read fills a map
 * from item id to the three texts, and Text answers lookups from it; the caller passes Text to the
 * rows as the extraText fallback while they are built.
 */
#include "views/ContactQuery.h"

#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "views/ContactDetail.h"
#include "views/ViewResources.h"

ContactRowOptions ContactRowOptionsOf(const CViewResources& res, std::uint32_t (&labels)[kContactExtraFields]) {
  ContactRowOptions o;
  o.smartSearch = res.YesNo(u"Contacts.SmartSearch", false);
  static const char16_t* const kKeys[kContactExtraFields] = {u"Contacts.ExSrch1", u"Contacts.ExSrch2",
                                                             u"Contacts.ExSrch3"};
  for (int i = 0; i < kContactExtraFields; ++i) {
    std::uint32_t tag = 0, label = 0;
    // A setting that names no known field leaves its tag at 0, which means none, and its label at
    // 0.
    if (ExtraSearchField(static_cast<int>(res.Number(kKeys[i], 0)), tag, label)) {
      o.extraTags[i] = tag;
      labels[i] = label;
    } else {
      labels[i] = 0;
    }
  }
  return o;
}

void CContactExtras::Read(plat::store::Store& store, const std::vector<COutlookMobilePIMItemList::ItemPtr>& items,
                          const ContactRowOptions& options) {
  texts_.clear();
  // The map is cleared before the smart-search check, so texts from an earlier read never survive
  // a read with smart search off.
  if (!options.smartSearch) return;
  std::vector<std::uint32_t> tags;
  // An unused field asks for the file-as tag in its place so each value keeps its field's
  // position; that value is ignored below.
  for (std::uint32_t t : options.extraTags) tags.push_back(t != 0 ? t : plat::store::tag::kFileAs);
  std::vector<plat::store::PropValue> values;
  for (const auto& item : items) {
    // Deleted items and failed reads get no entry, so Text gives them empty strings.
    if (!item || item->deleted || !store.GetProps(item->id, tags, values).ok()) continue;
    auto& texts = texts_[item->id];
    // Guards against the store returning fewer values than were asked for.
    for (int i = 0; i < kContactExtraFields && i < static_cast<int>(values.size()); ++i) {
      if (options.extraTags[i] != 0 && values[static_cast<std::size_t>(i)].found)
        texts[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)].text;
    }
  }
}

std::u16string CContactExtras::Text(std::uint32_t id, int field) const {
  const auto it = texts_.find(id);
  // An unknown id or a field outside 0 to kContactExtraFields - 1 gives an empty string.
  return it == texts_.end() || field < 0 || field >= kContactExtraFields
             ? std::u16string()
             : it->second[static_cast<std::size_t>(field)];
}
