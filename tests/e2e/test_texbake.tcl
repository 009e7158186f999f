# Texture baking through the texbake plug-in: its Tools entry and dialog,
# the file chooser, the TGA files it writes (read by ImageMagick and
# compared with images the test makes), per-object files, setting them as
# textures, combining with a diffuse texture, and its refusals.

set fixtures [file normalize [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures texbake]]
set out [file join $e2e(work) bakes]
file mkdir $out

proc scene {name} {
    quib clear_all
    quib load_qb [file join $::fixtures $name]
}

# Runs the bake command with its eight words (and seven ignored ones),
# answering the chooser with `file`.
proc bake {file args} {
    e2e_answer_choosers $file
    quib zalrtt_texbake {*}$args 0 0 0 0 0 0 0
}

proc kind {file} { exec identify -format "%m %w %h %z" $file }

# The files say their rows run from the bottom up; ImageMagick keeps them
# in file order unless asked to turn them upright.
proc upright {file} {
    set png [file rootname $file].upright.png
    exec convert $file -auto-orient $png
    return $png
}

# Number of differing pixels (with a tolerance in percent) between two images.
proc differing {a b {fuzz 0}} {
    catch {exec compare -fuzz $fuzz% -metric AE [upright $a] $b null:} result
    return [lindex [split [string trim $result]] 0]
}

# The pixel at (x, y) of the upright image, row 0 at the top.
proc pixel {file x y} {
    exec convert $file -auto-orient -format "%\[fx:int(255*p{$x,$y}.r)\],%\[fx:int(255*p{$x,$y}.g)\],%\[fx:int(255*p{$x,$y}.b)\]" info:
}

proc solid {file w h colour} {
    exec convert -size ${w}x$h xc:$colour -depth 8 $file
}

# The image a light of strength 1 at (lx, h, lz) over the floor y = 0
# bakes into a 64 x 64 texture: 255 cos of the angle at each texel (no
# fall-off). Written as an upright PPM of the n x n texels from column x0
# and the top row; the file's first row is v = 0, shown at the bottom.
proc expected_light {file lx lz h x0 n} {
    set ppm "P3\n$n $n\n255\n"
    for {set row 0} {$row < $n} {incr row} {
        set dz [expr {(63 - $row) / 64.0 - $lz}]
        for {set col $x0} {$col < $x0 + $n} {incr col} {
            set dx [expr {$col / 64.0 - $lx}]
            set v [expr {int(255 * $h / sqrt($h * $h + $dx * $dx + $dz * $dz))}]
            append ppm "$v $v $v "
        }
        append ppm "\n"
    }
    set fh [open $file w]
    puts -nonewline $fh $ppm
    close $fh
}

set nothing_baked "Render to texture: nothing baked: no surface has texture coordinates in 0..1."

# ---------------------------------------------------------------- interface

set tools .mbar.tools.menu
set entry -1
for {set i 0} {$i <= [$tools index end]} {incr i} {
    if {[$tools type $i] eq "command" && [$tools entrycget $i -label] eq "Render to texture..."} {
        set entry $i
    }
}
check "Tools menu entry" {$entry >= 0}
check_eq "the entry opens the dialog" [$tools entrycget $entry -command] "quib zalrtt_show_dialog"
check "plug-in listed" {[string match "*texbake.p*" [quib get_plugin_list]]}

# The dialog through the menu: an empty scene baked at the smallest size.
quib clear_all
$tools invoke $entry
update
check "dialog shown" {[winfo exists .zaltexbake] && [winfo ismapped .zaltexbake]}
check_eq "render modes offered" [.zaltexbake.f.mode cget -values] \
    {Lighting Position {Object space normals} {Tangent space normals} {Normal map to tangent space} {Ambient occlusion} {Flat colour}}
set zaltexbake(width) 8
set zaltexbake(height) 8
set zaltexbake(mode) "Flat colour"
set empty [file join $out empty.tga]
e2e_answer_choosers $empty
.zaltexbake.buttons.render invoke
update
check "dialog closed" {![winfo exists .zaltexbake]}
check_eq "status: no surface to bake" $status_message $nothing_baked
check_eq "empty scene: 16 x 16, 24 bits" [kind $empty] "TGA 16 16 8"
check_eq "786 bytes" [file size $empty] 786
solid [file join $out grey16.png] 16 16 "rgb(127,127,127)"
check_eq "all grey" [differing $empty [file join $out grey16.png]] 0

# A word that is not a whole number is pointed out in the dialog.
quib zalrtt_show_dialog
set zaltexbake(width) abc
.zaltexbake.buttons.render invoke
check_eq "bad width" [.zaltexbake.f.problem cget -text] "\"Width\" needs a whole number."
destroy .zaltexbake
set zaltexbake(width) 256

# ---------------------------------------------------------------- a lit cube

# What each view shows, as a file per view.
proc view_shots {tag} {
    update
    set files {}
    foreach {name label id projection} $::qb_view_table {
        set f [file join $::out view-$tag-$name.png]
        exec import -window [winfo id [qb_view_widget $name]] $f
        lappend files $f
    }
    return $files
}

# A cube whose faces lie side by side in 0..1, lit by a lamp above and to
# the +x side, baked through the Tools menu, the dialog and the real file
# chooser. Meanwhile the views show the scene, not the closed chooser.
scene lit_cube.qb
quib fit_all
set before [view_shots before]
set during {}
rename set_progress_bar real_set_progress_bar
proc set_progress_bar {percent} {
    real_set_progress_bar $percent
    if {$percent > 1 && $::during eq ""} { set ::during [view_shots during] }
}
# The status line while the geometry is gathered: what it says, and how far
# the progress bar is, when the interface next gets to draw after
# "Preparing geometry..." was set (at the start: the bar at its first 1%).
set preparing_shown ""
rename display_message real_display_message
proc display_message {text} {
    real_display_message $text
    if {[string match "Preparing geometry*" $text]} {
        after 0 {
            if {$::preparing_shown eq ""} { set ::preparing_shown [list $::status_message $::progress_value] }
        }
    }
}
set cube_tga [file join $out lit_cube.tga]
e2e_real_choosers
when_shown .__tk_filedialog {
    set d .__tk_filedialog
    $d.contents.f2.ent delete 0 end
    $d.contents.f2.ent insert 0 $::cube_tga
    $d.contents.f2.ok invoke
}
$tools invoke $entry
set zaltexbake(width) 96
set zaltexbake(height) 64
set zaltexbake(mode) Lighting
.zaltexbake.buttons.render invoke
e2e_queued_choosers
rename set_progress_bar {}
rename real_set_progress_bar set_progress_bar
rename display_message {}
rename real_display_message display_message
check_eq "the status line shows the preparation as it starts" $preparing_shown \
    {{Preparing geometry... please wait...} 1}
check_eq "lit cube baked" $status_message "Render to texture: Done."
check_eq "lit cube file" [kind $cube_tga] "TGA 96 64 8"
check "the views were shot during the bake" {[llength $during] == [llength $before]}
foreach a $before b $during {
    catch {exec compare -metric AE $a $b null:} result
    check_eq "[file tail $b] shows the scene, not the chooser" [lindex [split [string trim $result]] 0] 0
}
# Face centres (upright, row 0 at the top): +x bottom left, -x bottom
# middle, the top face top middle, the bottom face top right. n.L: top
# 0.78, +x 0.45, -x and bottom face away.
set top [lindex [split [pixel $cube_tga 48 16] ,] 0]
set right [lindex [split [pixel $cube_tga 16 48] ,] 0]
set left [lindex [split [pixel $cube_tga 48 48] ,] 0]
set bottom [lindex [split [pixel $cube_tga 80 16] ,] 0]
check "top face lit as n.L says ($top)" {abs($top - 198) <= 6}
check "+x face lit as n.L says ($right)" {abs($right - 113) <= 6}
check_eq "faces turned away are black" [list $left $bottom] {0 0}

# The cube unwrapped from the UV menu: a closed cube without seams unwraps
# onto a line below the image, which no texel lies on. The bake says so.
quib clear_all
quib new_cube
quib select_all
menu_entry uv lscm_objects
set unwrapped [file join $out unwrapped.tga]
e2e_answer_choosers $unwrapped
$tools invoke $entry
set zaltexbake(width) 16
set zaltexbake(height) 16
.zaltexbake.buttons.render invoke
check_eq "unwrapped cube: nothing baked" $status_message $nothing_baked
check_eq "and the file is grey" [differing $unwrapped [file join $out grey16.png]] 0

# ---------------------------------------------------------------- render modes

scene red_plane.qb
set flat [file join $out flat.tga]
bake $flat 0 64 64 0 6 0 0 0
check_eq "flat colour file" [kind $flat] "TGA 64 64 8"
# The plane covers texels 16..48 of each row and column; dilation reaches
# three texels further along rows and columns (not diagonally).
# The plane's layout covers texels 16..48 of the rows and columns (the last
# sample of each lies on the far edge); dilation reaches three texels
# further along rows and columns, not diagonally. Upright, row r of the
# file is row 63 - r.
exec convert -size 64x64 xc:rgb(127,127,127) -fill rgb(255,0,0) \
    -draw "rectangle 16,12 48,50" -draw "rectangle 13,15 51,47" [file join $out flat.png]
check_eq "red where the plane lies, grey border" [differing $flat [file join $out flat.png]] 0
foreach mode {3 4} {
    set f [file join $out mode$mode.tga]
    bake $f 0 64 64 0 $mode 0 0 0
    check_eq "mode $mode on a flat untextured plane" [pixel $f 32 32] "127,127,255"
}
set f [file join $out mode2.tga]
bake $f 0 64 64 0 2 0 0 0
check_eq "object-space normal of an upward plane" [pixel $f 32 32] "127,255,127"

# A light of strength 1 at height 0.5 over the corner (0, 0): each texel is
# 255 cos of the angle to it; no fall-off, no shadow.
scene lit_plane.qb
set lit [file join $out lit.tga]
bake $lit 0 64 64 0 0 0 0 0
expected_light [file join $out lit_expected.ppm] 0 0 0.5 0 64
check_eq "lit plane as the formula" [differing $lit [file join $out lit_expected.ppm] 1] 0

# A light just above a box: the floor under the box is in shadow, the far
# floor lit as the formula says.
scene box_shadow.qb
set shadow [file join $out shadow.tga]
bake $shadow 0 64 64 0 0 0 0 0
# (Texels clear of the diagonals of the box's faces: rays through a
# diagonal pass between its two triangles' edge margins.)
foreach {x z} {16 14 14 16 18 16 16 18} {
    check_eq "shadow under the box at $x $z" [pixel $shadow $x [expr {63 - $z}]] "0,0,0"
}
expected_light [file join $out far_expected.ppm] 0.25 0.25 0.3 45 19
exec convert $shadow -auto-orient -crop 19x19+45+0 +repage [file join $out far.png]
check_eq "far floor as the formula" [differing [file join $out far.png] [file join $out far_expected.ppm] 1] 0

# Supersampling: rasterised at twice the size, reduced to the size asked.
set ss [file join $out super.tga]
bake $ss 0 256 256 2 6 0 0 0
check_eq "supersampled file size" [kind $ss] "TGA 256 256 8"

# ---------------------------------------------------------------- per object

scene two_planes.qb
set base [file join $out "per object.tga"]
bake $base 1 32 32 0 6 0 1 0
set left [file join $out "per object_left.tga"]
set right [file join $out "per object_right_side.tga"]
check_eq "one file per object" [list [file exists $left] [file exists $right] [file exists $base]] {1 1 0}
check_eq "per-object file" [kind $right] "TGA 32 32 8"
set textures {}
foreach t [quib get_textures] { lappend textures [quib entity_get_value $t name] }
check "both files became textures" {$left in $textures && $right in $textures}
foreach o [quib object_get_children [quib get_world]] {
    check_eq "[quib object_get_name $o] has its texture" [quib entity_get_value $o has_texture] 1
}

# Combining: an object's result times its texture, at the texture's size.
solid [file join $out orange.png] 8 4 "rgb(255,128,0)"
set fh [open [file join $out tinted.qb] w]
puts $fh [string map {"OBJECT poly\nname \"left\"" "OBJECT poly\nname \"left\"\ntexture \"orange.png\""} \
    [exec cat [file join $fixtures two_planes.qb]]]
close $fh
quib clear_all
quib load_qb [file join $out tinted.qb]
set comb [file join $out comb.tga]
bake $comb 0 32 32 0 6 0 1 1
check_eq "combined file has the texture's size" [kind [file join $out comb_left.tga]] "TGA 8 4 8"
check_eq "white times orange" [pixel [file join $out comb_left.tga] 4 2] "255,128,0"
check_eq "an object without texture keeps the bake size" [kind [file join $out comb_right_side.tga]] "TGA 32 32 8"

# ---------------------------------------------------------------- refusals

e2e_messages
set before [glob -nocomplain -directory $out *]
bake [file join $out refused.tga] 0 64 64 0 6 0 0 1
check_eq "combine without per-object refused" [e2e_messages] \
    [list "You must enable multiple textures (\"Append object name to texture name\") in order to bake combined results."]
bake [file join $out huge.tga] 0 70000 64 0 6 0 0 0
check_match "a side above 65535 refused" "texbake : The texture size 70000 x 64 is too large*" [lindex [e2e_messages] 0]
bake [file join $out nan.tga] 0 nan 64 0 6 0 0 0
check_match "NaN refused" "texbake : *must be numbers*" [lindex [e2e_messages] 0]
check_eq "nothing written" [lsort [glob -nocomplain -directory $out *]] [lsort $before]

# Cancelling the chooser does nothing.
set status_message ""
bake "" 0 64 64 0 6 0 0 0
check_eq "cancelled chooser: no status" $status_message ""

# A file that cannot be written is named, and the bake does not say Done.
bake [file join $out missing folder x.tga] 0 16 16 0 6 0 0 0
check_match "write failure on the status line" "Render to texture: Could not write *x.tga*" $status_message
check_match "and in a message box" "texbake : Could not write 1 file*x.tga*" [lindex [e2e_messages] 0]
