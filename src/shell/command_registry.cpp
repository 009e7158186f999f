// The command registry, the dispatcher and the command result text.
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fileio/io/text_input.h"
#include "quib/command.h"
#include "quib/messages.h"
#include "shell/command_table.h"
#include "shell/shell_commands.h"

// ---------------------------------------------------------------- result

static std::string result_text;
// Tells an empty result from none: after appending "" command_result_get returns "", after a clear
// it returns null.
static bool result_present = false;

void command_result_append_string(const char *text) {
  if (!text) return;
  result_text += text;
  result_present = true;
}

void command_result_appendf(const char *format, ...) {
  // Formatted text is cut at 2047 characters for each call; longer text has to go through
  // command_result_append_string.
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  command_result_append_string(buffer);
}

void command_result_append_int(int value) { command_result_appendf("%d", value); }
void command_result_append_float(float value) { command_result_appendf("%f", (double)value); }
void command_result_append_hex(int value) { command_result_appendf("%x", (unsigned)value); }

void command_result_append_address(const void *pointer) {
  // Written as a signed decimal because that is the form parse_handle reads, so a handle in a
  // result can be passed as a word of a later command.
  command_result_appendf("%" PRIdPTR, (intptr_t)pointer);
}

void command_result_set(const char *text) {
  // The old text is cleared before the new one is copied, so text must not be a pointer got from
  // command_result_get.
  result_text.clear();
  result_present = text != nullptr;
  if (text) result_text = text;
}

void command_result_clear(void) {
  result_text.clear();
  result_present = false;
}

// The pointer leads into result_text and holds only until the result is next changed; do_command
// clears it at the start of each command.
const char *command_result_get(void) { return result_present ? result_text.c_str() : nullptr; }

// ---------------------------------------------------------------- handles

static std::vector<handle_check_func> &handle_checks() {
  // Made on first use, so a check can be registered while other files' static objects are still
  // being set up.
  static std::vector<handle_check_func> checks;
  return checks;
}

void qb_register_handle_check(handle_check_func check) {
  for (handle_check_func c : handle_checks())
    if (c == check) return;
  handle_checks().push_back(check);
}

// One check that knows the address is enough. Null is never alive, and with no checks registered
// nothing is.
int qb_handle_is_live(void *address) {
  if (!address) return 0;
  for (handle_check_func check : handle_checks())
    if (check(address)) return 1;
  return 0;
}

// ---------------------------------------------------------------- calling

namespace {

// One argument slot: the value of one template letter.
union Slot {
  // The template letter tells which member was filled. command_call writes it and Letter reads it
  // by the same letter, so the two must agree.
  int d;
  float f;
  void *p;
  char *s;
};

// Maps a template letter to the handler's parameter type. Only the letters specialised below have
// a definition, so another one in template_calls does not compile.
template <char L> struct Letter;
template <> struct Letter<'d'> { using type = int; static int get(const Slot &s) { return s.d; } };
template <> struct Letter<'f'> { using type = float; static float get(const Slot &s) { return s.f; } };
template <> struct Letter<'p'> { using type = void *; static void *get(const Slot &s) { return s.p; } };
template <> struct Letter<'s'> { using type = char *; static char *get(const Slot &s) { return s.s; } };

template <char... Ls, size_t... I>
void call_with(command_func_t h, const Slot *slots, std::index_sequence<I...>) {
  using F = void (*)(typename Letter<Ls>::type...);
  // The handler is cast back to the type its letters spell: "sd" calls h(slots[0].s, slots[1].d)
  // as void (char *, int). Nothing checks this against the real function, so a command's template
  // must match its handler's parameters exactly.
  reinterpret_cast<F>(h)(Letter<Ls>::get(slots[I])...);
}

template <char... Ls> void call(command_func_t h, const Slot *slots) {
  call_with<Ls...>(h, slots, std::make_index_sequence<sizeof...(Ls)>());
}

struct TemplateCall {
  // The string and the letters of call must be the same in each row. A new parameter combination
  // needs a row here before qb_add_command_full accepts it.
  const char *letters;
  void (*call)(command_func_t, const Slot *);
};

// The templates a handler can be called with.
const TemplateCall template_calls[] = {
    {"p", call<'p'>},
    {"ps", call<'p', 's'>},
    {"pss", call<'p', 's', 's'>},
    {"pf", call<'p', 'f'>},
    {"pp", call<'p', 'p'>},
    {"pd", call<'p', 'd'>},
    {"d", call<'d'>},
    {"f", call<'f'>},
    {"s", call<'s'>},
    {"dd", call<'d', 'd'>},
    {"df", call<'d', 'f'>},
    {"ddd", call<'d', 'd', 'd'>},
    {"dsd", call<'d', 's', 'd'>},
    {"dss", call<'d', 's', 's'>},
    {"dsp", call<'d', 's', 'p'>},
    {"ss", call<'s', 's'>},
    {"ssd", call<'s', 's', 'd'>},
    {"sss", call<'s', 's', 's'>},
    {"dsss", call<'d', 's', 's', 's'>},
    {"sd", call<'s', 'd'>},
    {"sdd", call<'s', 'd', 'd'>},
    {"ds", call<'d', 's'>},
    {"ff", call<'f', 'f'>},
    {"fff", call<'f', 'f', 'f'>},
    {"fffd", call<'f', 'f', 'f', 'd'>},
    {"ffffff", call<'f', 'f', 'f', 'f', 'f', 'f'>},
    {"dffffff", call<'d', 'f', 'f', 'f', 'f', 'f', 'f'>},
    {"dffffffffffffff", call<'d', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 'f'>},
};

const TemplateCall *find_template(const char *letters) {
  for (const TemplateCall &t : template_calls)
    if (std::strcmp(t.letters, letters) == 0) return &t;
  return nullptr;
}

bool template_is_callable(const char *args) {
  // No template means a handler without parameters, and "argv" one that takes the words
  // themselves; neither needs a row in the table.
  return !args || std::strcmp(args, "argv") == 0 || find_template(args);
}

// qb_find_command searches this list from the head and before the built-in table, so the newest
// command of a name hides older and built-in ones.
listitem *added_commands = nullptr;  // of command_t, newest first

// A handle word must be a whole signed decimal integer naming something alive.
bool parse_handle(const char *word, void **out) {
  // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would refuse
  // a good handle.
  errno = 0;
  char *end = nullptr;
  long long v = std::strtoll(word, &end, 10);
  // Refuses a word without digits, one with something after them such as "12x", and a number out
  // of range. The word "0" passes here but is null, which qb_handle_is_live refuses.
  if (end == word || *end || errno == ERANGE) return false;
  *out = (void *)(intptr_t)v;
  return qb_handle_is_live(*out) != 0;
}

const char *last_error_text() { return std::strerror(errno); }

}  // namespace

int qb_add_command_full(const char *name, command_func_t handler, int nargs, const char *args,
                        const char *usage, const char *description) {
  if (!name || !handler) {
    std::printf("qb_add_command: a command needs a name and a handler\n");
    return 0;
  }
  // A template the dispatcher cannot call would never run: refuse it now.
  if (!template_is_callable(args) || nargs < 0 || nargs > QB_MAX_COMMAND_ARGS ||
      (args && std::strcmp(args, "argv") != 0 && (int)std::strlen(args) != nargs)) {
    // The letter count must equal nargs, because command_call checks the words against nargs and
    // then reads one letter for each: "sd" goes with 2 and is refused with 3.
    std::printf("qb_add_command: command %s refused - unsupported template '%s' for %d args\n",
                name, args ? args : "(none)", nargs);
    return 0;
  }
  command_t *c = (command_t *)myalloc(sizeof(command_t));
  // The command keeps its own copies of the strings, so the caller's may change afterwards. A name
  // already in use is not refused.
  c->name = string_copy(name);
  c->handler = handler;
  c->nargs = nargs;
  c->args = string_copy(args);
  c->usage = string_copy(usage);
  c->description = string_copy(description);
  list_add_item_head(&added_commands, c);
  return 1;
}

int qb_add_command(const char *name, command_func_t handler) {
  return qb_add_command_full(name, handler, 0, nullptr, nullptr, "user command");
}

command_t *qb_find_command(const char *name) {
  for (listitem *l = added_commands; l; l = l->next) {
    command_t *c = (command_t *)l->data;
    if (std::strcmp(c->name, name) == 0) return c;
  }
  // The built-in table is fixed: index it once by name (first row wins).
  static std::unordered_map<std::string_view, command_t *> index = [] {
    std::unordered_map<std::string_view, command_t *> m;
    int n = 0;
    command_t *table = builtin_commands(&n);
    for (int i = 0; i < n; i++) m.emplace(table[i].name, &table[i]);
    return m;
  }();
  auto it = index.find(name);
  // A built-in row without a handler counts as not found. The handler is read at each lookup and
  // not stored in the index, so a replaced one takes effect at once.
  return it != index.end() && it->second->handler ? it->second : nullptr;
}

int qb_replace_command_function(const char *name, command_func_t handler) {
  command_t *c = qb_find_command(name);
  if (!c) return 0;
  // Only the function changes. The template and the number of arguments stay, so the new handler
  // must take the same parameters as the old one.
  c->handler = handler;
  return 1;
}

// Turns the words into typed slots and calls the handler through the matching row. argc counts the
// command's name, so the arguments start at argv[1].
static int command_call(command_t *c, int argc, char **argv) {
  debugf("executing command '%s'\n", c->name);
  const char *args = c->args;
  if (!args) {
    // Extra words are ignored here, since a command without a template has no count to check.
    c->handler();
  } else if (std::strcmp(args, "argv") == 0) {
    reinterpret_cast<void (*)(int, char **)>(c->handler)(argc, argv);
  } else {
    // A "dsd" command has nargs 3 and so needs argc 4. The message goes both to the console and
    // into the result.
    if (argc - 1 != c->nargs) {
      char text[2048];
      std::snprintf(text, sizeof text,
                    "incorrect number of args for %s (should be %d, got %d) - usage:\n    %s",
                    c->name, c->nargs, argc - 1, c->usage ? c->usage : "");
      for (int i = 0; i < argc; i++) std::printf("arg[%d] = '%s'\n", i, argv[i]);
      std::printf("%s\n", text);
      command_result_set(text);
      return 0;
    }
    Slot slots[QB_MAX_COMMAND_ARGS];
    for (int i = 0; i < c->nargs; i++) {
      const char *word = argv[i + 1];
      switch (args[i]) {
        case 'd': {
          // As the C library's atoi reads it, but a number past the range of
          // an int is refused rather than wrapped.
          long value = 0;
          if (!parse_leading_int(word, &value) || value < INT_MIN || value > INT_MAX) {
            std::printf("%s: the number '%s' is out of range\n", c->name, word);
            return 0;
          }
          slots[i].d = (int)value;
          break;
        }
        // A word that is not a number becomes 0 here and does not stop the command.
        case 'f': slots[i].f = (float)std::atof(word); break;
        // The handler gets the word itself and not a copy, so it must copy what it wants to keep
        // after the call.
        case 's': slots[i].s = argv[i + 1]; break;
        case 'p':
          // The address is checked before the handler sees it, so a handle of something already
          // gone ends the command here.
          if (!parse_handle(word, &slots[i].p)) {
            std::printf("%s: '%s' is not a live handle\n", c->name, word);
            return 0;
          }
          break;
        default:
          std::printf("error - internal command - unknown parameter type %c\n", args[i]);
          return 0;
      }
    }
    const TemplateCall *t = find_template(args);
    if (!t) {
      std::printf("\aunknown arg template %s for command %s\n", args, c->name);
      std::printf("templates are: d, f, s, sd, ff, fff, ffffff, dffffffffffffff\n"
                  " where d=int, f=float, s=string (use NULL for no template)\n");
      return 1;
    }
    t->call(c->handler, slots);
  }
  debugf("RESULT: \"%s\"\n", command_result_get() ? command_result_get() : "");
  return 1;
}

int do_command(int argc, char **argv) {
  // Cleared before anything else, so an earlier command's result cannot be taken for this one's,
  // even when this one fails or sets none.
  command_result_clear();
  if (argc <= 0) return 1;
  if (argc > QB_MAX_COMMAND_WORDS) {
    std::printf("max number of command parameters exceeded\n");
    return 0;
  }
  if (qb_debug_mode()) {
    std::printf("received command : ");
    for (int i = 0; i < argc; i++) std::printf(" '%s' ", argv[i]);
    std::printf("\n");
  }
  command_t *c = qb_find_command(argv[0]);
  if (!c) {
    std::printf("\acommand %s not found!\n", argv[0]);
    command_result_set("command not found");
    return 0;
  }
  // No exception from a handler gets past this point. Both catch blocks lead on to the dialog
  // below and the return of 0; only a std::exception has a message to print first.
  try {
    return command_call(c, argc, argv);
  } catch (const std::exception &e) {
    std::printf("exception in command %s: %s\n", argv[0], e.what());
  } catch (...) {
  }
  {
    // The last error is whatever errno holds at this moment, which may come from an earlier call.
    message_dialog("Exception occurred in command %s\nLast Error (not necessarily the problem): %s\n\n"
                   "Please report this to Velmor.",
                   argv[0], last_error_text());
  }
  return 0;
}

// ---------------------------------------------------------------- list, help

void command_list(void) {
  // Gathered in a string of its own, so the list is not subject to the length limit of
  // command_result_appendf. Added commands come first, newest first, then the built-in ones in
  // table order.
  std::string text;
  for (listitem *l = added_commands; l; l = l->next) {
    command_t *c = (command_t *)l->data;
    text += c->name;
    text += ' ';
    if (c->usage) text += c->usage;
    text += ' ';
    if (c->description) text += c->description;
    text += '\n';
  }
  int n = 0;
  command_t *table = builtin_commands(&n);
  for (int i = 0; i < n; i++) {
    const command_t &c = table[i];
    // Rows that qb_find_command would not find are left out of the list too.
    if (!c.handler) continue;
    text += c.name;
    text += ' ';
    if (c.usage) text += c.usage;
    text += " \"";
    if (c.description) text += c.description;
    text += "\"\n";
  }
  command_result_set(text.c_str());
}

void command_help(int argc, char **argv) {
  if (argc != 2) {
    command_result_set("usage: help <command> (enter 'list' for list of all commands)");
    return;
  }
  command_t *c = qb_find_command(argv[1]);
  // For an unknown name nothing is appended, so after do_command's clear the result stays null.
  if (!c) return;
  command_result_appendf("%s %s\n%s", c->name, c->usage ? c->usage : "",
                         c->description ? c->description : "");
}
