// The runtime's default handler for an exception that nobody catches writes the
// exception's type to the console before it aborts. Naming the type pulls the
// C++ demangler and printf into the executable, some 70 KiB, for a text that a
// program without a console never shows. Here it only aborts, which
// is all that the default handler does that anyone can see. Nothing reaches it
// in the first place: every handler runs inside Guarded, which catches all.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

// Defined here, the library's own version is left out when linking statically.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
