# quibfile.tcl: the File menu's scene commands: new, open, import, save,
# save as and save selection. Sourced by quib.tcl before the Export cascade
# so the entries stand above it. Exporters add their own entries to Export.

set qb_model_filters {{{Quib files} {.qb}} {{All files} {*}}}

# File > New: an empty scene, once unsaved changes are dealt with.
proc qb_file_new {} {
    if {![qb_confirm_unsaved "starting a new scene"]} return
    quib clear_all
    update_savefile_name ""
}

# File > Open: the chosen model file replaces the scene and becomes the
# file Save writes to. A file that cannot be read leaves the scene, its
# file name and its unsaved changes as they were. Save writes the program's
# own format: a file of another format that was opened is never written
# over (Save asks for a name instead).
proc qb_file_open {} {
    if {![qb_confirm_unsaved "loading a new scene"]} return
    set name [get_loadfilename "Open" $::qb_model_filters]
    if {$name eq ""} return
    if {[quib open_qb $name] eq "1"} {
        update_savefile_name [expr {[string equal -nocase [file extension $name] .qb] ? $name : ""}]
    }
}

# File > Import: adds a file of any importer's format to the scene (the
# program asks, offering every importer's suffixes).
proc qb_file_import {} {
    quib load_file_select "Import"
}

# File > Save As: asks for a new name, then saves there. Scene files have
# their own folder (the last one opened or saved), apart from exports.
proc qb_file_save_as {} {
    set name [qb_chooser save "Save As" $::qb_model_filters .qb]
    if {$name eq ""} { return 0 }
    if {[quib save_qb $name] ne "1"} { return 0 }
    update_savefile_name $name
    return 1
}

# File > Save Selection As: the selection alone into a model file.
proc qb_file_save_selection {} {
    set name [qb_chooser save "Save Selection As" $::qb_model_filters .qb]
    if {$name eq ""} return
    quib save_selection_qb $name
}

qb_menu_entry file new "New" qb_file_new
qb_menu_entry file open "Open..." qb_file_open
qb_menu_entry file import "Import..." qb_file_import
qb_menu_separator file
qb_menu_entry file save "Save" qb_save_scene
qb_menu_entry file saveas "Save As..." qb_file_save_as
if {[qb_command_exists save_selection_qb]} {
    qb_menu_entry file saveselection "Save Selection As..." qb_file_save_selection
}
qb_menu_separator file
