// The drawing layer in one include.
#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/Types.h"
