/* A Weston module of the desktop tests' own: a keyboard for a headless
 * Weston, which has no input devices. It adds a seat with a keyboard that
 * the test types on through the compositor's standard input, one command a
 * line:
 *
 *   press CODE      a key goes down (CODE: a Linux input key code)
 *   release CODE    and comes up again
 *
 * The keys go through the compositor's own seat, so a client gets them as
 * from a real keyboard: to the surface the shell gave the keyboard, with the
 * modifiers the compositor tracks. On standard output the module says
 * "ready" once the compositor runs and, each time the keyboard moves,
 * "focus APP_ID TITLE" for the window that has it now (APP_ID "-" when the
 * window names none), or "focus" for none.
 *
 * Loaded with `weston --modules=/path/qz-weston-keyboard.so`. */
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-server-core.h>

/* Seat and key entry points that libweston exports but does not declare in
 * its installed headers (libweston/backend.h, libweston-internal.h). */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *compositor, const char *name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

struct test_keyboard {
  struct weston_compositor *compositor;
  struct weston_seat seat;
  struct wl_listener focus_listener;
  struct wl_event_source *input;
  char line[256];
  size_t used;
};

static void say(const char *line) {
  printf("%s\n", line);
  fflush(stdout);
}

static void focus_changed(struct wl_listener *listener, void *data) {
  struct weston_keyboard *keyboard = data;
  struct weston_desktop_surface *window = NULL;
  const char *app_id = NULL;
  const char *title = NULL;
  (void)listener;
  if (keyboard->focus != NULL && weston_surface_is_desktop_surface(keyboard->focus))
    window = weston_surface_get_desktop_surface(keyboard->focus);
  if (window == NULL) {
    say("focus");
    return;
  }
  app_id = weston_desktop_surface_get_app_id(window);
  title = weston_desktop_surface_get_title(window);
  printf("focus %s %s\n", app_id != NULL && *app_id != '\0' ? app_id : "-", title != NULL ? title : "");
  fflush(stdout);
}

static void run_command(struct test_keyboard *keys, const char *command) {
  unsigned code = 0;
  struct timespec now;
  enum wl_keyboard_key_state state;
  if (sscanf(command, "press %u", &code) == 1) {
    state = WL_KEYBOARD_KEY_STATE_PRESSED;
  } else if (sscanf(command, "release %u", &code) == 1) {
    state = WL_KEYBOARD_KEY_STATE_RELEASED;
  } else {
    printf("unknown command: %s\n", command);
    fflush(stdout);
    return;
  }
  weston_compositor_get_time(&now);
  notify_key(&keys->seat, &now, code, state, STATE_UPDATE_AUTOMATIC);
}

/* Standard input may bring part of a line, or several. */
static int input_readable(int fd, uint32_t mask, void *data) {
  struct test_keyboard *keys = data;
  ssize_t got = read(fd, keys->line + keys->used, sizeof keys->line - 1 - keys->used);
  char *end;
  (void)mask;
  if (got <= 0) {
    /* The test went away: no more keys. */
    wl_event_source_remove(keys->input);
    keys->input = NULL;
    return 0;
  }
  keys->used += (size_t)got;
  keys->line[keys->used] = '\0';
  while ((end = strchr(keys->line, '\n')) != NULL) {
    *end = '\0';
    run_command(keys, keys->line);
    keys->used -= (size_t)(end + 1 - keys->line);
    memmove(keys->line, end + 1, keys->used + 1);
  }
  /* A line longer than the buffer is no command. */
  if (keys->used == sizeof keys->line - 1) keys->used = 0;
  return 0;
}

static void compositor_running(void *data) {
  (void)data;
  say("ready");
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
  struct test_keyboard *keys = calloc(1, sizeof *keys);
  struct wl_event_loop *loop = wl_display_get_event_loop(compositor->wl_display);
  (void)argc;
  (void)argv;
  if (keys == NULL) return -1;
  keys->compositor = compositor;
  weston_seat_init(&keys->seat, compositor, "qz-test-keyboard");
  if (weston_seat_init_keyboard(&keys->seat, NULL) < 0) return -1;
  keys->focus_listener.notify = focus_changed;
  wl_signal_add(&weston_seat_get_keyboard(&keys->seat)->focus_signal, &keys->focus_listener);
  keys->input = wl_event_loop_add_fd(loop, STDIN_FILENO, WL_EVENT_READABLE, input_readable, keys);
  if (keys->input == NULL) return -1;
  /* Idle callbacks run once the compositor's loop runs: its socket is
   * listening by then. */
  wl_event_loop_add_idle(loop, compositor_running, NULL);
  return 0;
}
