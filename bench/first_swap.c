/* Preloaded into a GLFW program by scripts/measure-window: writes the wall
 * clock, in nanoseconds, at which the first glfwSwapBuffers returns to the
 * file named by FIRST_SWAP_FILE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct GLFWwindow GLFWwindow;

void glfwSwapBuffers(GLFWwindow* window) {
  static void (*real)(GLFWwindow*);
  static int done;
  if (!real) real = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
  real(window);
  if (done) return;
  done = 1;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  const char* path = getenv("FIRST_SWAP_FILE");
  FILE* f = path ? fopen(path, "w") : NULL;
  if (!f) return;
  fprintf(f, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
  fclose(f);
}
