/* Undo steps and the undo and redo stacks.
 *
 * A change the user can take back is one step: an object of a class derived
 * from Undoable. Its maker builds it and hands it to add_undoable, which names
 * it, runs its execute and keeps it on the undo stack. From that call on the
 * step belongs to the stacks, whatever the result: the maker must not touch it
 * again. Steps are only ever destroyed through their virtual destructor, so a
 * step built by a plug-in is freed by the plug-in's own code.
 *
 * The layout of Undoable and the order of its virtual operations are part of
 * the plug-in interface: fields and slots must stay in this order. */
#ifndef QUIB_UNDO_H
#define QUIB_UNDO_H

class Undoable {
 protected:
  int repeatable;   /* repeat may run execute again (0 at construction) */
  int redoable;     /* informative; the stacks do not consult it (1) */
  int further_undos; /* 0: adding or undoing this step destroys every older step (1) */
  char *name;       /* myalloc text set by add_undoable; the interface's label */
  int aborted;      /* set by abort; an aborted step is never kept (0) */

 public:
  /* Redoable, not repeatable, allows further undos, not aborted, no name. */
  Undoable();
  /* Frees the name. */
  virtual ~Undoable();
  /* Makes the change the first time. The base only complains on the console. */
  virtual void execute();
  /* Takes the change back. The base only complains on the console. */
  virtual void undo();
  /* Makes the change again after an undo. The base runs execute. */
  virtual void redo();
  /* Runs execute again when repeatable, else complains on the console. Nothing
   * in the program calls it. */
  virtual void repeat();

  /* Copies the text into the step (null clears the name). */
  void set_name(const char *text);
  /* The step's name, or null; the step keeps it. */
  const char *get_name() const;
  /* Marks the step aborted: add_undoable destroys it instead of keeping it. */
  void abort();
  int was_aborted() const;
  int allows_further_undos() const;
  int is_redoable() const;
  int is_repeatable() const;
  /* True when the user asked to stop (Escape); long steps poll it between
   * items and abort themselves. */
  int user_break() const;
};

/* Names the step, runs its execute and keeps it on the undo stack, emptying
 * the redo stack and dropping the oldest step beyond the depth (preference
 * undo_levels2). 1 when the change was made, 0 when the step aborted (in its
 * constructor or in execute) or was refused because another step is running.
 * The step belongs to the stacks from this call on, whatever the result; with
 * undo off (depth 0) it is executed and destroyed. */
int add_undoable(const char *name, Undoable *step);
/* The same without dropping the oldest step: the undo stack may grow past
 * its depth (the interactive drawing of new objects uses it). */
int add_undoable_no_cleanup(const char *name, Undoable *step);
/* add_undoable with trimming on (trim 1) or off (trim 0). */
int add_undoable_opt(const char *name, Undoable *step, int trim);

/* Handler of the command `undo`: takes back the newest step of the undo stack
 * and moves it to the redo stack. Refused with a status message while a step
 * or a long operation (progress bar shown) is running. */
void UNDO(void);
/* Handler of the command `redo`: runs the newest step of the redo stack again
 * and moves it back to the undo stack. Refused like UNDO. */
void REDO(void);

/* Destroy every step of the undo (redo) stack and empty its label, whatever
 * the depth. Refused with a status message while a step is running. */
void clear_all_undos(void);
void clear_all_redos(void);

#endif
