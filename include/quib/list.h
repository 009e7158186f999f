/* Singly linked lists of item pointers, heap wrappers shared with plug-ins,
 * and small string and file-name helpers.
 *
 * A list is the pointer to its first node (null when empty). A list owns its
 * nodes, never its items, except with list_free_all. Functions that may change
 * the head take the address of the list pointer. Nodes come from myalloc, so
 * the program and a plug-in may free each other's lists. Every count, tail and
 * index operation walks the nodes: O(length). */
#ifndef QUIB_LIST_H
#define QUIB_LIST_H

#include <stddef.h>

struct listitem {
  void *data;
  listitem *next;
};

typedef int (*list_compare_func)(void *a, void *b);

/* Heap memory shared by the program and plug-ins. myalloc returns null when
 * the heap is exhausted. */
void *myalloc(int size);
void myfree(void *block);

/* Appends at the tail (walks the list); returns the new node. */
listitem *list_add_item(listitem **list, void *item);
/* Puts a new node in front; returns it. */
listitem *list_add_item_head(listitem **list, void *item);
/* Appends after `tail` without checking it is the tail (walks when null);
 * returns the new node, to pass as the next tail. O(1) with a tail. */
listitem *list_add_item_fast(listitem **list, listitem *tail, void *item);
/* Null when the item is already in the list, else appends it. */
listitem *list_add_item_unique(listitem **list, void *item);
/* New item in front of the first node holding `existing`; 0 when none does. */
int list_insert_item(listitem **list, void *existing, void *item);
/* Index 0 or an empty list: in front; 1..length: becomes that position;
 * anything else: appended. Returns 1. */
int list_insert_item_at(listitem **list, int index, void *item);
/* Links the second list's nodes after the tail (they now belong to the
 * first list); returns the head. */
listitem *list_append_list(listitem **list, listitem *second);
/* Links the second list's nodes in front; returns the new head. */
listitem *list_prepend_list(listitem **list, listitem *second);
/* Appends, as new nodes, each item of `second` not yet in the list. */
listitem *list_append_list_unique(listitem **list, listitem *second);
/* New list of the items of `a` that `b` also holds, in `a` order, each once. */
listitem *list_union(listitem *a, listitem *b);
listitem *list_clone(listitem *list);
listitem *list_clone_reverse(listitem *list);
/* New list of myalloc copies of each item's first `size` bytes. */
listitem *list_clone_all(listitem *list, int size);
int list_count(listitem *list);
/* New myalloc array of the first `count` items; the caller frees it. */
void **list_create_array(listitem *list, int count);
listitem *list_end(listitem *list);
void *list_last_item(listitem *list);
void *list_get_item(listitem *list, int index);
listitem *list_seekto(listitem *list, int index);
int list_index(listitem *list, void *item);
/* Position of the first item whose text equals `text`, or -1. */
int list_index_string(listitem *list, const char *text);
int list_check_for_duplicates(listitem *list);
int list_remove_item(listitem **list, void *item);
int list_remove_item_at(listitem **list, int index);
int list_replace_item(listitem *list, void *old_item, void *new_item);
int list_replace_item_all(listitem *list, void *old_item, void *new_item);
/* Reverses the order with new nodes (old node pointers become invalid). */
listitem *list_reverse(listitem **list);
/* Exchange sort of the items in place: O(n^2) comparisons. */
void list_sort(listitem *list, list_compare_func compare);
void list_free(listitem **list);
/* Frees every item with myfree, then the nodes. */
void list_free_all(listitem **list);
void list_print(listitem *list);
/* Caches nodes at count/4, count/2 and 3*count/4 of one list so that
 * list_get_item_fast can start its walk near the index. Off for count <= 15.
 * Prepare again after changing the list. */
void list_prepare_fast(listitem *list, int count);
void *list_get_item_fast(listitem *list, int index);

/* Diagnostics. debugf prints only in debug mode. */
void debugf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int qb_debug_mode(void);
void qb_set_debug_mode(int on);
struct Point3;
void printp(const Point3 *point);
void print_time(void);
void report_mem(void);

/* Strings (myalloc texts). */
/* A new myalloc copy of the text; null for a null text. The caller frees it
 * with myfree. */
char *string_copy(const char *text);
char *string_append_string(char **string, const char *text);
char *string_set_value(char **string, const char *text);
/* Pointer to the last '.', or null (also for texts shorter than 2). */
char *string_get_suffix(const char *text);
char *qb_backslash_string(char *text);
char *qb_unbackslash_string(char *text);
char *qb_remove_whitespace_string(char *text);

/* File names. Buffers passed as `out` hold at least 256 characters; joined
 * names are cut to 255. */
int qb_file_exists(const char *name);
int qb_get_filesize(const char *name);
int qb_filename_has_abs_path(const char *name);
int qb_filename_has_relative_path(const char *name);
char *qb_filename_get_file(const char *name, char *out);
char *qb_filename_get_path(const char *name, char *out);
char *qb_filename_concat_path_file(const char *folder, const char *file, char *out);
/* Array of (description, pattern) pairs ended by a null description, to a new
 * myalloc Tcl list for the file choosers; null when the array is empty. */
char *qb_filter_array_to_string(const char **pairs);
/* `base` when no text of `names` equals it, else base followed by the first
 * free number from `start` ("%s%d"). Static buffer, valid until the next call. */
char *qb_list_get_unique_object_name(const char *base, int start, listitem *names);

#endif
