// The check behind `dmtool store add` and `store edit`: each KEY=VALUE they
// take names fields of `store show`; after the save the item is read back and
// every field a key names must hold what the key set, or the command fails
// naming the key (a value the store did not keep is never reported as saved).
#pragma once

#include <string>
#include <vector>

#include "pim/PimFormat.h"
#include "platform/store/StoreTypes.h"

namespace dmtool {

// The contact text property a key sets ("fileas", "email" ...); 0 for none.
plat::store::PropTag ContactTextTag(const std::string& key);

// The fields of `store show` that KEY sets on an item of this kind; empty for
// a key the kind does not take.
std::vector<std::string> FieldsOfKey(plat::store::ItemKind kind, const std::string& key);

// The first key (of the KEY=VALUE arguments from index first on) whose
// fields differ between what was meant (`wanted`, the item as edited in
// memory) and what the store holds (`stored`, read back), with the two
// values; empty when every key was stored.
std::string UnstoredKey(plat::store::ItemKind kind, const std::vector<std::string>& args, std::size_t first,
                        const PimFieldList& wanted, const PimFieldList& stored);

}  // namespace dmtool
