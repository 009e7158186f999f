# Textures: loading one through the chooser, the Texture menu entry and the
# file watch it gets (file names with Tcl's special characters stay plain
# text), reloading in place, the texture search from a model's folder, and
# the message for a suffix without a loader.

set fixtures [file normalize [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures images]]
set dir [file join $e2e(work) {maps [exit] $HOME}]
file mkdir [file join $dir textures]
set wood [file join $dir {wood[1].png}]
file copy -force [file join $fixtures rgb.png] $wood
file copy -force [file join $fixtures rgb.tga] [file join $dir textures stone.tga]

check_eq "png is an image" [quib file_is_recognized_image a/b.PNG] yes
check_eq "txt is not" [quib file_is_recognized_image notes.txt] no

# The chooser is offered every loader's suffixes.
rename get_opentexturename e2e_real_opentexturename
proc get_opentexturename {title filters} {
    set ::seen_title $title
    set ::seen_filters $filters
    e2e_real_opentexturename $title $filters
}
e2e_answer_choosers $wood
quib file_select_texture_noset
check_eq "chooser title" $seen_title "Load a texture"
check_eq "first filter" [string trim [lindex $seen_filters 0 0]] "Texture files"
check "all suffixes offered" {".png" in [lindex $seen_filters 0 1] && ".xpm" in [lindex $seen_filters 0 1]}
check_eq "last filter" [lmap w [lindex $seen_filters end] {string trim $w}] {{All files} *}

set handles [quib get_textures]
check_eq "one texture" [llength $handles] 1
set tex [lindex $handles 0]
check_eq "class" [quib entity_get_class_name $tex] image
check_eq "file name" [quib entity_get_value $tex name] $wood
check_eq "width" [quib entity_get_value $tex width] 3
check_eq "depth" [quib entity_get_value $tex depth] 3

set m .mbar.object.menu.texture
check_eq "separator before the textures" [$m type [expr {[$m index end] - 1}]] separator
check_eq "menu label is the file name" [$m entrycget end -label] $wood
check_eq "menu command" [$m entrycget end -command] "quib set_texture 0"
check "file watched" {[info exists qb_watched_textures($wood)]}

# Loading the same file again gives the same texture; add_new_texture
# reloads it in place.
e2e_answer_choosers $wood
quib file_select_texture_noset
check_eq "still one texture" [llength [quib get_textures]] 1
file copy -force [file join $fixtures rgba.png] $wood
quib add_new_texture $wood $wood
set handles [quib get_textures]
check_eq "reloaded in place" [llength $handles] 1
check_eq "new pixels" [quib entity_get_value [lindex $handles 0] depth] 4
check_eq "one menu entry" [$m entrycget end -label] $wood
check_eq "no messages" [e2e_messages] {}

# A model's texture named the old way is found in its textures folder.
set model [file join $dir scene.qb]
check_eq "found and loaded" [quib search_and_set_new_texture $model {C:\old\stone.tga}] 1
check_eq "not found" [quib search_and_set_new_texture $model nothing.png] -1
check_eq "two textures" [llength [quib get_textures]] 2
check_eq "second menu entry" [$m entrycget end -command] "quib set_texture 1"

# No loader: told once per run.
check_eq "unknown suffix" [quib add_new_texture [file join $dir a.xyz] a.xyz] ""
check_match "no-loader message" "Sorry, there is no texture loader for .xyz files installed.*" \
    [lindex [e2e_messages] 0]
quib add_new_texture [file join $dir b.abc] b.abc
check_eq "told once" [e2e_messages] {}
