// JUCE installs a forgiving X error handler only inside a JUCE application. A test program is
// none, so Xlib's default handler would end the whole process on the first harmless error, such
// as a window-manager property that a bare Xvfb does not know. This installs the same forgiving
// handler for the test process.

#include <dlfcn.h>

namespace
{
using XErrorHandlerFn = int (*) (void* display, void* event);
using XSetErrorHandlerFn = XErrorHandlerFn (*) (XErrorHandlerFn);

int ignoreXError (void*, void*)
{
    return 0;
}

const bool xErrorsTolerated = []
{
    if (void* lib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<XSetErrorHandlerFn> (::dlsym (lib, "XSetErrorHandler")))
        {
            set (ignoreXError);
            return true;
        }

    return false;
}();
} // namespace
