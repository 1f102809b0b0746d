/* Takes the CLIPBOARD selection and never answers a request for it, as a
   hung program would. Prints "owner" once it owns the selection, then sleeps
   until killed. Usage: x11_silent_owner */
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  if (XGetSelectionOwner(d, clipboard) != w) return 1;
  puts("owner");
  fflush(stdout);
  for (;;) pause();
}
