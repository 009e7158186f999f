/*
 * Tests how entities expose their fields as named, typed resources, through direct calls, through
 * text commands and through property lists. A gadget class with one base class is built and
 * registered on first use, and the tests create gadgets from it and compare field contents with
 * what the accessors and commands report. Commands refer to entities, classes and resources by
 * handles, which are addresses written as decimal text. The class registry and the set of live
 * entities are shared by the whole process, so each test deletes the entities it makes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "quib/command.h"
#include "quib/entity.h"
#include "quib/image.h"
#include "quib/vector.h"

namespace {

// A small entity class with a resource of every type, under a base class
// whose resources it inherits (one of them hidden by its own).
struct Gadget : QBGlobalEntity {
  // These two fields are registered on "gadgetbase" although they are declared here: resource
  // inheritance follows the QBClass chain, not the C++ base class.
  int base_value = 0;
  int shadow_base = 0;
  int i = 0;
  QBEntity *other = nullptr;
  unsigned char uc = 0;
  unsigned short us = 0;
  float f = 0;
  int b = 0;
  char *s = nullptr;
  Point3 pt{0, 0, 0};
  float rgb[3] = {0, 0, 0};
  // Borrowed, like other: the destructor frees only s, so whoever builds the list must release it.
  listitem *list = nullptr;
  int count = 0;
  int shadow = 0;

  explicit Gadget(QBClass *c) : QBGlobalEntity(c) {}
  ~Gadget() override { myfree(s); }
};

struct GadgetClass : QBClass {
  explicit GadgetClass(QBClass *super) : QBClass("gadget", super) {}
  // Passing this makes the new entity report "gadget" as its class; the caller owns the returned
  // object.
  QBEntity *new_instance() override { return new Gadget(this); }
};

// An abstract class keeps the base new_instance.
struct PanelClass : QBClass {
  // Registered under a name but unable to build anything, so qb_new_entity finds the class and
  // then gets NULL from new_instance.
  PanelClass() : QBClass("panel", nullptr) {}
};

// Builds and registers the classes once per process and returns the cached pointer afterwards. The
// base must exist before GadgetClass is constructed, because the constructor takes it as the
// superclass.
QBClass *gadget_class() {
  static QBClass *gadget = nullptr;
  if (gadget) return gadget;
  init_classes();
  QBClass *base = new QBClass("gadgetbase", nullptr);
  // The size is written by hand and must match the field: 4 for an int or float, 8 for a pointer
  // on a 64-bit build, 12 for three floats. The last argument is the flags value that
  // resource_get_flags reports.
  QB_CLASS_ADD_RESOURCE(base, Gadget, base_value, "basevalue", "int", 4, 0);
  // The same resource name is used on both classes but leads to different fields, so a test can
  // see which one a lookup reached.
  QB_CLASS_ADD_RESOURCE(base, Gadget, shadow_base, "shadow", "int", 4, 0);
  qb_register_class(base);
  gadget = new GadgetClass(base);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, i, "i", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, other, "other", "entity", 8, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, uc, "uc", "uchar", 1, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, us, "us", "ushort", 2, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, f, "f", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, b, "b", "boolean", 4, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, s, "s", "string", 8, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, pt, "pt", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, rgb, "rgb", "rgb", 12, 0);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, list, "list", "list", 8, 0);
  // The only resource here with flag 1, which makes entity_set_value refuse it.
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, count, "count", "int", 4, 1);
  QB_CLASS_ADD_RESOURCE(gadget, Gadget, shadow, "shadow", "int", 4, 0);
  qb_register_class(gadget);
  qb_register_class(new PanelClass());
  return gadget;
}

// The cast holds because GadgetClass::new_instance always builds a Gadget. The caller deletes the
// result.
Gadget *new_gadget() { return (Gadget *)gadget_class()->new_instance(); }

std::string handle(const void *p) { return std::to_string((intptr_t)p); }

// Runs a command as the interface would; returns its result text.
std::string run(std::vector<std::string> words, int *ok = nullptr) {
  std::vector<char *> argv;
  // Iterating by reference matters: the pointers must lead into words, which lives until the
  // command has returned, and not into a loop copy.
  for (std::string &w : words) argv.push_back(&w[0]);
  int r = do_command((int)argv.size(), argv.data());
  if (ok) *ok = r;
  const char *res = command_result_get();
  // A null result becomes "", so a refused command and an empty answer look alike in the text;
  // pass ok to tell them apart. Copying into a string keeps the answer intact when another command
  // runs.
  return res ? res : "";
}

std::string value_text(QBEntity *e, const char *name) {
  return run({"entity_get_value", handle(e), name});
}

std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> out;
  size_t at = 0;
  // For "12 34 " the loop takes "12" with at 0 and end 2, then "34" with at 3 and end 5, and stops
  // because only a space is left. If the last word has no space after it, end is npos: substr
  // clips the length to the text and the next search finds nothing.
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = text.find(' ', at);
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

TEST(Entity, TypedAccessByResourceName) {
  Gadget *g = new_gadget(), *h = new_gadget();
  listitem *items = nullptr;
  list_add_item(&items, h);

  int n = 0;
  ASSERT_EQ(qb_entity_set_int_value(g, "i", -7), 1);
  ASSERT_EQ(qb_entity_get_int_value(g, "i", &n), 1);
  EXPECT_EQ(n, -7);
  float f = 0;
  ASSERT_EQ(qb_entity_set_float_value(g, "f", 2.25f), 1);
  ASSERT_EQ(qb_entity_get_float_value(g, "f", &f), 1);
  EXPECT_EQ(f, 2.25f);
  int b = 0;
  ASSERT_EQ(qb_entity_set_boolean_value(g, "b", 1), 1);
  ASSERT_EQ(qb_entity_get_boolean_value(g, "b", &b), 1);
  EXPECT_EQ(b, 1);
  char *s = nullptr;
  ASSERT_EQ(qb_entity_set_string_value(g, "s", "first"), 1);
  ASSERT_EQ(qb_entity_set_string_value(g, "s", "second"), 1);  // frees "first"
  ASSERT_EQ(qb_entity_get_string_value(g, "s", &s), 1);
  EXPECT_STREQ(s, "second");
  // The getter hands out the entity's own pointer, so the test must not free s, and must not use
  // it after the entity is deleted.
  EXPECT_EQ(s, g->s);  // still the entity's own text
  Point3 p{1, -2, 3.5f}, q{};
  ASSERT_EQ(qb_entity_set_point_value(g, "pt", &p), 1);
  ASSERT_EQ(qb_entity_get_point_value(g, "pt", &q), 1);
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, -2);
  EXPECT_EQ(q.z, 3.5f);
  float rgb[3] = {};
  ASSERT_EQ(qb_entity_set_rgb_value(g, "rgb", 0.25f, 0.5f, 1), 1);
  ASSERT_EQ(qb_entity_get_rgb_value(g, "rgb", rgb), 1);
  EXPECT_EQ(rgb[0], 0.25f);
  EXPECT_EQ(rgb[1], 0.5f);
  EXPECT_EQ(rgb[2], 1.0f);
  QBEntity *other = nullptr;
  ASSERT_EQ(qb_entity_set_entity_value(g, "other", h), 1);
  ASSERT_EQ(qb_entity_get_entity_value(g, "other", &other), 1);
  EXPECT_EQ(other, h);
  listitem *l = nullptr;
  ASSERT_EQ(qb_entity_set_list_value(g, "list", items), 1);
  ASSERT_EQ(qb_entity_get_list_value(g, "list", &l), 1);
  // The same head pointer comes back, so setting a list stores the pointer without copying, and
  // the test still owns items.
  EXPECT_EQ(l, items);
  // Both values exceed the signed range of their width (127 and 32767), so a signed read would
  // turn them negative.
  unsigned char uc = 200;
  unsigned short us = 60000;
  ASSERT_EQ(qb_entity_set_value(g, "uc", "uchar", &uc), 1);
  ASSERT_EQ(qb_entity_set_value(g, "us", "ushort", &us), 1);
  EXPECT_EQ(g->uc, 200);
  EXPECT_EQ(g->us, 60000);
  // Neighbours of narrow values stay untouched.
  EXPECT_EQ(g->i, -7);

  // Wrong type and unknown name fail and leave the destination alone.
  struct Miss {
    // Most pairs match in size and differ only in type name: int and float take 4 bytes, point and
    // rgb 12, string and list 8. Comparing sizes would let them through; the type name has to
    // decide.
    const char *name, *type;
  } misses[] = {{"i", "float"}, {"f", "int"}, {"pt", "rgb"}, {"s", "list"}, {"nosuch", "int"}};
  for (const Miss &m : misses) {
    char dest[16];
    // Fills the buffer with a known byte, so that any write by a failed get shows up. 0x5a fits a
    // signed char, so the comparison below works whether char is signed or not, and 16 bytes hold
    // the widest resource.
    std::memset(dest, 0x5a, sizeof dest);
    EXPECT_EQ(qb_entity_get_value(g, m.name, m.type, dest), 0) << m.name << " as " << m.type;
    for (char c : dest) ASSERT_EQ(c, 0x5a) << m.name;
    int v = 99;
    EXPECT_EQ(qb_entity_set_value(g, m.name, m.type, &v), 0) << m.name << " as " << m.type;
  }
  EXPECT_EQ(g->i, -7);
  EXPECT_EQ(g->f, 2.25f);

  // The values read back as text as the interface sees them.
  EXPECT_EQ(value_text(g, "i"), "-7");
  EXPECT_EQ(value_text(g, "f"), "2.250000");
  EXPECT_EQ(value_text(g, "b"), "1");
  EXPECT_EQ(value_text(g, "s"), "second");
  EXPECT_EQ(value_text(g, "pt"), "1 -2 3.5");
  EXPECT_EQ(value_text(g, "rgb"), "0.25 0.5 1");
  EXPECT_EQ(value_text(g, "other"), handle(h));
  // List text puts a space after each handle, including the last one.
  EXPECT_EQ(value_text(g, "list"), handle(h) + " ");
  EXPECT_EQ(value_text(g, "uc"), "200");
  EXPECT_EQ(value_text(g, "us"), "60000");
  EXPECT_EQ(value_text(g, "nosuch"), "");

  list_free(&items);
  delete g;
  delete h;
}

TEST(Entity, SuperclassLookupOrder) {
  Gadget *g = new_gadget();
  QBClass *c = gadget_class();
  QBResource *own = c->find_resource("shadow");
  ASSERT_NE(own, nullptr);
  // Resources keep the order in which they were added, and inherited ones are not in this list, so
  // "shadow", added last, is the final item.
  EXPECT_EQ(own, (QBResource *)list_get_item(c->resources, list_count(c->resources) - 1));
  EXPECT_NE(own, c->superclass->find_resource("shadow"));  // the subclass's hides the base's
  // An inherited lookup returns the superclass's own resource object, not a copy.
  EXPECT_EQ(c->find_resource("basevalue"), c->superclass->find_resource("basevalue"));
  EXPECT_EQ(c->find_resource("nosuch"), nullptr);

  ASSERT_EQ(qb_entity_set_int_value(g, "shadow", 5), 1);
  EXPECT_EQ(g->shadow, 5);
  EXPECT_EQ(g->shadow_base, 0);
  ASSERT_EQ(qb_entity_set_int_value(g, "basevalue", 9), 1);
  EXPECT_EQ(g->base_value, 9);

  EXPECT_EQ(qb_entity_is_class(g, "gadget"), 1);
  EXPECT_EQ(qb_entity_is_class(g, "gadgetbase"), 0);  // superclasses do not count
  EXPECT_STREQ(qb_entity_get_class_name(g), "gadget");

  // The command lists own resources first, then the superclass's.
  std::vector<std::string> names;
  // Each word is a resource handle, turned back into a name by a second command.
  for (const std::string &r : words_of(run({"entity_class_get_resources", handle(c)})))
    names.push_back(run({"resource_get_name", r}));
  // "shadow" appears twice: hiding affects lookup by name, not this listing.
  EXPECT_EQ(names, (std::vector<std::string>{"i", "other", "uc", "us", "f", "b", "s", "pt", "rgb",
                                             "list", "count", "shadow", "basevalue", "shadow"}));
  delete g;
}

TEST(Entity, SetValueFromText) {
  Gadget *g = new_gadget(), *h = new_gadget(), *dead = new_gadget();
  // The text is taken while the entity lives. No entity is created between the delete and the
  // table, so the address cannot come to name a new one.
  std::string dead_handle = handle(dead);
  delete dead;
  struct Case {
    const char *name;
    std::string text;
    std::string want;  // entity_get_value afterwards
    // 1 does not prove that the value was stored: "yes" for a boolean and any text for a list also
    // give 1. 0 comes from an unknown name or an unusable entity handle.
    int result;
  } cases[] = {
      {"i", "42", "42", 1},
      {"i", "12abc", "12", 1},
      {"uc", "300", "44", 1},  // narrowed to 8 bits
      {"us", "70000", "4464", 1},
      {"f", "1.5", "1.500000", 1},
      {"b", "TRUE", "1", 1},
      {"b", "yes", "1", 1},  // unknown word: left as it was
      {"b", "0", "0", 1},
      {"b", "True", "1", 1},
      {"b", "FALSE", "0", 1},
      {"s", "hello world", "hello world", 1},
      {"s", "", "", 1},
      {"pt", "1 2", "1 2 0", 1},
      {"pt", "4.5 -1 2", "4.5 -1 2", 1},
      {"rgb", "0.5", "0.5 0 0", 1},
      {"other", handle(h), handle(h), 1},
      {"other", dead_handle, handle(h), 0},  // a dead entity is refused
      {"other", "12x", handle(h), 0},
      {"list", "1 2 3", "", 1},  // lists are never set from text
      {"basevalue", "8", "8", 1},
      {"nosuch", "1", "", 0},
  };
  // The rows share one gadget and must stay in order: "yes" reads back 1 only because "TRUE" ran
  // before it, and the refused handles still show h from the row above. Narrowing keeps the low
  // bits, so 300 - 256 gives 44 and 70000 - 65536 gives 4464.
  for (const Case &c : cases) {
    EXPECT_EQ(qb_entity_set_value_from_string(g, c.name, c.text.c_str()), c.result)
        << c.name << " <- " << c.text;
    EXPECT_EQ(value_text(g, c.name), c.want) << c.name << " <- " << c.text;
  }
  EXPECT_EQ(g->list, nullptr);
  delete g;
  delete h;
}

TEST(Entity, CommandsCheckWhatTheirHandlesName) {
  Gadget *g = new_gadget();
  std::string gh = handle(g);
  QBResource *count = qb_entity_get_resource(g, "count");
  ASSERT_NE(count, nullptr);

  EXPECT_EQ(run({"entity_get_class_name", gh}), "gadget");
  EXPECT_EQ(run({"entity_get_class", gh}), handle(gadget_class()));
  EXPECT_EQ(run({"entity_get_resource", gh, "count"}), handle(count));
  // A missing resource gives "0", the handle of a null pointer, whereas a handle of the wrong kind
  // gives "".
  EXPECT_EQ(run({"entity_get_resource", gh, "nosuch"}), "0");
  EXPECT_EQ(run({"resource_get_name", handle(count)}), "count");
  EXPECT_EQ(run({"resource_get_type", handle(count)}), "int");
  EXPECT_EQ(run({"resource_get_flags", handle(count)}), "1");
  EXPECT_EQ(run({"resource_get_flags", run({"entity_get_resource", gh, "i"})}), "0");

  // entity_set_value: values the program manages are refused; others set.
  g->count = 3;
  run({"entity_set_value", gh, "count", "40"});
  EXPECT_EQ(g->count, 3);
  run({"entity_set_value", gh, "i", "40"});
  EXPECT_EQ(g->i, 40);

  // A handle of one kind is not taken for another.
  EXPECT_EQ(run({"entity_get_class_name", handle(gadget_class())}), "");
  EXPECT_EQ(run({"entity_get_value", handle(count), "i"}), "");
  EXPECT_EQ(run({"resource_get_name", gh}), "");
  EXPECT_EQ(run({"entity_class_get_resources", gh}), "");
  run({"entity_set_value", handle(gadget_class()), "i", "1"});

  // Once dead, the entity is refused by the dispatcher.
  void *gone = (void *)(intptr_t)std::stoll(gh);
  // The address was rebuilt from the text beforehand, so the checks below never need the deleted
  // pointer g.
  delete g;
  EXPECT_EQ(qb_entity_exists(gone), 0);
  int ok = 1;
  for (const char *cmd : {"entity_get_class_name", "entity_get_class"}) {
    EXPECT_EQ(run({cmd, gh}, &ok), "") << cmd;
    EXPECT_EQ(ok, 0) << cmd;
  }
  run({"entity_set_value", gh, "i", "1"}, &ok);
  EXPECT_EQ(ok, 0);
  run({"entity_get_value", gh, "i"}, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(run({"entity_get_class_name", "0"}, &ok), "");
  EXPECT_EQ(ok, 0);
}

TEST(Entity, ManagerListsOldestFirst) {
  gadget_class();
  // Entities made elsewhere may already exist, so the expected text is built on this baseline
  // instead of assuming an empty manager.
  std::string before = run({"entitymanager_get_all"});
  Gadget *a = new_gadget();
  // Creating an image between the gadgets shows that the full list follows creation order and is
  // not grouped by class.
  QBImage *img = new QBImage("x.png");
  Gadget *b = new_gadget();
  std::string all = run({"entitymanager_get_all"});
  EXPECT_EQ(all, before + handle(a) + " " + handle(img) + " " + handle(b) + " ");
  // There is no baseline here, so a gadget left alive by an earlier test would break this
  // comparison.
  EXPECT_EQ(run({"entitymanager_get_by_class", "gadget"}), handle(a) + " " + handle(b) + " ");
  EXPECT_EQ(run({"entitymanager_get_by_class", "gadgetbase"}), "");
  delete a;
  EXPECT_EQ(run({"entitymanager_get_by_class", "gadget"}), handle(b) + " ");
  delete b;
  delete img;
  EXPECT_EQ(run({"entitymanager_get_all"}), before);
}

TEST(Entity, NewEntityByClassName) {
  gadget_class();
  QBEntity *e = qb_new_entity("image");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(qb_entity_exists(e), 1);
  EXPECT_STREQ(e->get_class_name(), "image");
  // The class name checked just above is what justifies this downcast.
  QBImage *img = static_cast<QBImage *>(e);
  EXPECT_STREQ(img->name, "");
  EXPECT_EQ(img->data, nullptr);
  EXPECT_EQ(img->origname, nullptr);

  std::vector<std::string> names, types;
  for (const std::string &r : words_of(run({"entity_class_get_resources", handle(e->get_class())}))) {
    names.push_back(run({"resource_get_name", r}));
    types.push_back(run({"resource_get_type", r}));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"width", "height", "depth", "amask", "data", "name",
                                             "userdata", "index"}));
  EXPECT_EQ(types, (std::vector<std::string>{"int", "int", "int", "int", "int", "string", "int",
                                             "int"}));
  // Resources reach the fields they name.
  img->width = 64;
  img->height = 32;
  img->depth = 4;
  img->index = 7;
  EXPECT_EQ(value_text(e, "width"), "64");
  EXPECT_EQ(value_text(e, "height"), "32");
  EXPECT_EQ(value_text(e, "depth"), "4");
  EXPECT_EQ(value_text(e, "index"), "7");
  run({"entity_set_value", handle(e), "name", "textures/brick.png"});
  run({"entity_set_value", handle(e), "userdata", "11"});
  run({"entity_set_value", handle(e), "amask", "1"});
  EXPECT_STREQ(img->name, "textures/brick.png");
  EXPECT_EQ(img->userdata, 11);
  EXPECT_EQ(img->amask, 1);

  // "data" is part of the pixel pointer: text never writes it.
  img->data = (unsigned char *)myalloc(4);
  // Kept for comparison after both attempts to write. The buffer comes from myalloc because
  // deleting the image releases it.
  unsigned char *pixels = img->data;
  // The call reports 1 since the resource exists, yet the pointer must stay the same.
  EXPECT_EQ(qb_entity_set_value_from_string(e, "data", "5"), 1);
  run({"entity_set_value", handle(e), "data", "5"});
  EXPECT_EQ(img->data, pixels);
  void *gone = (void *)(intptr_t)std::stoll(handle(e));
  delete e;  // frees the pixels and the name
  EXPECT_EQ(qb_entity_exists(gone), 0);

  // The failure messages go to stdout. An unknown name fails at the class lookup, while "panel" is
  // found and fails one step later, which prints two messages: one from the base new_instance and
  // one from qb_new_entity.
  testing::internal::CaptureStdout();
  EXPECT_EQ(qb_new_entity("nosuchclass"), nullptr);
  EXPECT_EQ(qb_new_entity("panel"), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("qb_new_entity: no class of name 'nosuchclass' was found"), std::string::npos);
  EXPECT_NE(out.find("new_instance for class panel - method MUST be overridden by subclasses"),
            std::string::npos);
  EXPECT_NE(out.find("qb_new_entity: new_instance for class 'panel' returned NULL"),
            std::string::npos);
}

TEST(PropertyList, SetGetDuplicate) {
  listitem *props = nullptr;
  // The address of the head is passed because the first property added to an empty list has to
  // change it from null.
  EXPECT_EQ(qb_proplist_set_value(&props, "colour", "rgb", "1 0 0"), 0);  // new
  EXPECT_EQ(qb_proplist_set_value(&props, "name", "string", "box"), 0);
  EXPECT_EQ(qb_proplist_set_value(&props, "colour", "string", "0 1 0"), 1);  // replaced
  prop *c = qb_proplist_get_prop(props, "colour");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->type, "rgb");  // the old type stays
  EXPECT_STREQ(c->value, "0 1 0");
  EXPECT_STREQ(qb_proplist_get_value(props, "name"), "box");
  EXPECT_EQ(qb_proplist_get_value(props, "Name"), nullptr);  // case matters
  EXPECT_EQ(list_count(props), 2);

  listitem *copy = qb_proplist_duplicate(props);
  ASSERT_EQ(list_count(copy), 2);
  // The copy keeps the order, so "colour" is still first. Both the prop and its value text must be
  // separate allocations, or freeing the two lists below would release the same memory twice.
  prop *c2 = (prop *)copy->data;
  EXPECT_NE(c2, c);
  EXPECT_NE(c2->value, c->value);
  EXPECT_STREQ(c2->name, "colour");
  EXPECT_STREQ(((prop *)copy->next->data)->name, "name");
  qb_proplist_set_value(&copy, "name", "string", "sphere");
  EXPECT_STREQ(qb_proplist_get_value(props, "name"), "box");  // the copy is independent

  // Props are released first and list nodes afterwards, because the nodes are needed to reach the
  // props. The loop walks a copy of each head, which leaves props and copy pointing at the first
  // node for list_free_all.
  for (listitem *l : {props, copy})
    for (; l; l = l->next) qb_prop_free((prop *)l->data);
  list_free_all(&props);
  list_free_all(&copy);
}

}  // namespace
