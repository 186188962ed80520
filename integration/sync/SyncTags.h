// What a synchronised item keeps of the server beside its UID
// (kTagExchangeUid): where it lives there, the server's version of it, and a
// fingerprint of the item as it was when both sides last agreed. They are
// written in the same store transaction as the item itself, so an item and
// what the sync knows of it never disagree.
#pragma once

#include "platform/store/StoreTypes.h"

// The resource's path on the server ("/user/calendar/x.ics").
inline constexpr plat::store::PropTag kTagSyncHref = 0x8110001F;
// The server's entity tag of that resource when both sides last agreed.
inline constexpr plat::store::PropTag kTagSyncEtag = 0x8111001F;
// The item's fingerprint (SyncFingerprint) when both sides last agreed: a
// different fingerprint now means the item was changed here since.
inline constexpr plat::store::PropTag kTagSyncFingerprint = 0x8112001F;
// Set on the copy of an item that was changed on both sides: the server's
// version won and this copy keeps ours. A conflict copy stays on this device.
inline constexpr plat::store::PropTag kTagSyncConflict = 0x8113000B;
// The server's text of an item another program wrote (SyncContent.h) when both
// sides last agreed, and what this program wrote of the item then (without
// zones): what an upload merges the item into, so what the item does not hold
// of that text is kept on the server. Items of this program's own writing keep
// neither.
inline constexpr plat::store::PropTag kTagSyncServerText = 0x81140064;
inline constexpr plat::store::PropTag kTagSyncBaseText = 0x81150064;
