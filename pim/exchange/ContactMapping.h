// The contact record of the vCard reader and writer <-> the store's contact
// item: every field to its property tag (names, company, telephones, e-mail
// and messaging addresses, the work, home and other postal addresses as parts
// and as one text, birthday, anniversary, categories, notes, picture).
#pragma once

#include "pim/exchange/VCard.h"
#include "platform/store/Item.h"

// Writes every field (an empty field removes the property).
bool ContactToItem(const VCardContact& contact, plat::store::Item& item);
VCardContact ItemToContact(const plat::store::Item& item);
