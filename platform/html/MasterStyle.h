// The page defaults every document starts from (the rules a browser applies
// before the page's own style sheet).
#pragma once

namespace plat::html {

extern const char kMasterStyle[];

}  // namespace plat::html
