/* Preloaded into a GLFW program by scripts/measure-window: writes the wall
 * clock, in nanoseconds, at which the first glfwSwapBuffers returns to the
 * file named by FIRST_SWAP_FILE, then the CPU time the calling (main) thread
 * and the whole process had used by then. The CPU times leave out the time
 * spent waiting on the X server, which varies a lot from start to start. */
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
  struct timespec ts, thread, process;
  clock_gettime(CLOCK_REALTIME, &ts);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
  const char* path = getenv("FIRST_SWAP_FILE");
  FILE* f = path ? fopen(path, "w") : NULL;
  if (!f) return;
  fprintf(f, "%lld %lld %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec,
          (long long)thread.tv_sec * 1000000000LL + thread.tv_nsec,
          (long long)process.tv_sec * 1000000000LL + process.tv_nsec);
  fclose(f);
}
