#pragma once
// Where the X server offers no direct rendering, GL runs on the processor
// and the pages are painted without it. This process would still load the
// software GL driver, with the compiler library it links (about 50 MiB
// resident, 9 MiB of it private relocations), only because GTK probes GLX
// when it opens the display and WebKit opens an EGL display here too;
// neither is drawn with. The web process keeps its own EGL display, which it
// cannot start without.

#include "app/platform/scoped_environment.h"

namespace pivra {

// Lives around gtk_init. On an X display without direct rendering it turns
// GTK's GL off and gives this process's EGL library no driver to load (the
// library reads its list of drivers once, on its first call, made here).
// The environment is put back afterwards, so the web process and every
// program started later see the user's own.
class SoftwareGlKeptOut {
 public:
  SoftwareGlKeptOut();

  bool active() const { return !environment_.empty(); }

 private:
  ScopedEnvironment environment_;
};

} // namespace pivra
