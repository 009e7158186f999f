/* Printing a view on one page of the system's printer. */
#ifndef QUIB_PRINT_H
#define QUIB_PRINT_H

/* Shows the Print Setup dialog (printer, page size, orientation) over the
 * named Tk window; later prints use its choice. An unknown name shows nothing. */
void windows_print_setup_dialog(const char *window_name);
/* Prints the view with that id on one page ("printing done." or "printing aborted" in the status line). */
void windows_print_dialog(int view_id);

#endif
