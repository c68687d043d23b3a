// This process's block of the support log: started on first use with what
// the process is, written to the user's temporary folder at a few points only.
#pragma once

#include "update/support_log.hpp"

namespace tervalon::app {

update::SupportLog& ThisRunLog();

}  // namespace tervalon::app
