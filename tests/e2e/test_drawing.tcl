# Scene drawing, read back from the X server's pixels: filled and lit
# objects in their materials, the selection colour, hidden objects,
# textures, grids and axes by the preferences, the render-object hook, the
# 3D cursor and its inverted cross, and arrays that follow edits. Scenes come
# from the drawscene test plug-in.

proc pane_widget {name} { qb_view_widget $name }

# The widget's image as the X server shows it, as a Tk photo (caller deletes).
proc grab {name} {
    update
    set w [pane_widget $name]
    set file [file join $::e2e(work) shot-[incr ::shots].png]
    exec import -window [winfo id $w] $file
    return [image create photo -file $file]
}

proc pixel {name x y} {
    set img [grab $name]
    set rgb [$img get $x $y]
    image delete $img
    return $rgb
}

proc near_rgb {a b {tolerance 3}} {
    foreach x $a y $b { if {abs($x - $y) > $tolerance} { return 0 } }
    return 1
}

# Red dominates: a lit red surface (headlight along the view axis).
proc is_red {rgb} {
    lassign $rgb r g b
    expr {$r > 150 && $g < 70 && $b < 70}
}

# Pixels of the image for which the predicate holds.
proc count_pixels {img predicate} {
    set n 0
    set w [image width $img]
    set h [image height $img]
    for {set y 0} {$y < $h} {incr y} {
        for {set x 0} {$x < $w} {incr x} {
            if {[{*}$predicate [$img get $x $y]]} { incr n }
        }
    }
    return $n
}

# Window position of a model point in the front view (x right, y up, 100
# pixels a unit at the start).
proc front_xy {x y} {
    set w [pane_widget front]
    list [expr {[winfo width $w] / 2 + int(round($x * 100))}] \
        [expr {[winfo height $w] / 2 - int(round($y * 100))}]
}

set background [rgb_of $prefs_col_background]
proc is_background {rgb} { near_rgb $rgb $::background }

# Guides off while objects are looked at; the guide checks turn them on.
set prefs_show_drawgrid 0
set prefs_show_orth_axis 0
set prefs_show_axis 0
set prefs_grid3d_show 0
quib reset_views

# ---------------------------------------------------------------- a red cube

set cube [quib drawscene_box 0 0 0 1 1 1 3]
set img [grab front]
# A point inside the cube's square away from the 3D cursor at the origin.
lassign [front_xy 0.2 0.2] cx cy
check "red cube at the front view's centre" {[is_red [$img get $cx $cy]]}
lassign [front_xy 0.75 0] ox oy
check "background beside the cube" {[is_background [$img get $ox $oy]]}
# The unit cube covers 100 x 100 pixels (edges and vertices drawn over its
# rim take a few).
set red [count_pixels $img is_red]
check "red cube covers its square ($red pixels)" {$red > 9000 && $red <= 10201}
image delete $img
# In the top and left views too, and lit in the 3D view.
foreach name {top left} {
    set w [pane_widget $name]
    check "red cube in the $name view" \
        {[is_red [pixel $name [expr {[winfo width $w] / 2}] [expr {[winfo height $w] / 2}]]]}
}
set img [grab 3d]
set lit [count_pixels $img is_red]
image delete $img
check "red cube seen in the 3D view ($lit pixels)" {$lit > 200}

# ---------------------------------------------------------------- arrays follow edits

# Moving the cube's vertices (with the refresh an edit ends with) moves what
# is drawn: the arrays are rebuilt.
quib drawscene_move $cube 2 0 0
lassign [front_xy 2 0] mx my
check "moved cube drawn at its new place" {[is_red [pixel front $mx $my]]}
check "nothing left at the old place" {[is_background [pixel front $cx $cy]]}
quib drawscene_move $cube -2 0 0
check "moved back" {[is_red [pixel front $cx $cy]]}

# ---------------------------------------------------------------- selection colour

set prefs_col_selvert 0x00FFFF
quib set_select_mode 2
quib select_all
set img [grab front]
# The stipple alternates the selection colour with the red surface.
set a [$img get $cx $cy]
set b [$img get [expr {$cx + 1}] $cy]
check "selected surface stippled in the selection colour" \
    {([near_rgb $a {0 255 255}] && [is_red $b]) || ([near_rgb $b {0 255 255}] && [is_red $a])}
image delete $img
quib clear_selection
check "unselected again" {[is_red [pixel front $cx $cy]] && [is_red [pixel front [expr {$cx + 1}] $cy]]}
quib set_select_mode 0

# ---------------------------------------------------------------- render-object hook

quib drawscene_skip 1
check "a hook returning 0 hides the cube" {[is_background [pixel front $cx $cy]]}
check "the hook was asked" {[quib drawscene_render_calls] > 0}
quib drawscene_skip 0
check "a hook returning 1 draws it" {[is_red [pixel front $cx $cy]]}
quib drawscene_skip -1

# ---------------------------------------------------------------- hidden

quib drawscene_hide $cube
check "hidden cube draws nothing in the front view" {[is_background [pixel front $cx $cy]]}
set img [grab 3d]
check "nor in the 3D view" {[count_pixels $img is_red] == 0}
image delete $img

# ---------------------------------------------------------------- textures

set tex [file join $e2e(work) green.png]
set photo [image create photo -width 16 -height 16]
$photo put #00C000 -to 0 0 16 16
$photo write $tex -format png
image delete $photo
quib add_new_texture $tex $tex
set id [expr {[llength [quib get_textures]] - 1}]
set quad [quib drawscene_quad -0.5 -0.5 0.5 0.5 0 1]
quib drawscene_set_texture $quad $id
proc is_green {rgb} {
    lassign $rgb r g b
    expr {$g > 120 && $r < 60 && $b < 60}
}
check "textured quad shows the texture's colour" {[is_green [pixel front $cx $cy]]}
set prefs_orth_textures 0
quib redraw_all
lassign [pixel front $cx $cy] r g b
check "untextured when textures are off (white material)" {$r > 200 && $g > 200 && $b > 200}
set prefs_orth_textures 1
# A texture id with no image draws the quad untextured.
quib drawscene_set_texture $quad 99
lassign [pixel front $cx $cy] r g b
check "a missing texture draws the plain material" {$r > 200 && $g > 200 && $b > 200}
quib drawscene_hide $quad

# A material index outside the palette still draws (the previous material).
set odd [quib drawscene_box 0 0 0 1 1 1 200]
check "surface of an unknown material drawn" {![is_background [pixel front $cx $cy]]}
quib drawscene_hide $odd

# ---------------------------------------------------------------- grids and axes

# The View menu's check entry toggles the preference and redraws.
set prefs_col_axis 0x00FF00
qb_menu_invoke view display_show_drawgrid
check_eq "View menu turns the 2D grid on" $prefs_show_drawgrid 1
lassign [front_xy 0 0.3] ax ay
check "axis line through the origin with the grid on" {[near_rgb [pixel front $ax $ay] {0 255 0}]}
qb_menu_invoke view display_show_drawgrid
check_eq "and off" $prefs_show_drawgrid 0
check "no axis line with the grid off" {[is_background [pixel front $ax $ay]]}

set fw [pane_widget front]
set gh [winfo height $fw]
set prefs_col_xaxis 0xFF00FF
set prefs_show_orth_axis 1
quib redraw_all
check "axis guide's x arm bottom left" {[near_rgb [pixel front 28 [expr {$gh - 12}]] {255 0 255}]}
set prefs_show_orth_axis 0
quib redraw_all
check "no axis guide when off" {[is_background [pixel front 28 [expr {$gh - 12}]]]}

proc is_magenta {rgb} { near_rgb $rgb {255 0 255} 40 }
set prefs_show_axis 1
quib redraw_all
set img [grab 3d]
set n [count_pixels $img is_magenta]
image delete $img
check "3D axes drawn when on ($n pixels)" {$n > 10}
set prefs_show_axis 0
quib redraw_all
set img [grab 3d]
check "no 3D axes when off" {[count_pixels $img is_magenta] == 0}
image delete $img

set prefs_col_3dgrid 0xFFFF00
proc is_yellow {rgb} { near_rgb $rgb {255 255 0} 60 }
set prefs_grid3d_show 1
quib redraw_all
set img [grab 3d]
set n [count_pixels $img is_yellow]
image delete $img
check "3D grid drawn when on ($n pixels)" {$n > 100}
set prefs_grid3d_show 0
quib redraw_all
set img [grab 3d]
check "no 3D grid when off" {[count_pixels $img is_yellow] == 0}
image delete $img

# ---------------------------------------------------------------- 3D cursor

quib set_3d_cursor 0.5 0.5 0
lassign [front_xy 0.5 0.5] kx ky
check "3D cursor drawn grey" {[near_rgb [pixel front [expr {$kx + 6}] $ky] {170 170 170}]}
quib set_3d_cursor -0.5 -0.5 0
check "no trace where it was" {[is_background [pixel front [expr {$kx + 6}] $ky]]}
lassign [front_xy -0.5 -0.5] kx ky

set before [grab front]
quib drawscene_xor_cursor
set crossed [grab front]
quib drawscene_xor_cursor
set after [grab front]
set w [image width $before]
set h [image height $before]
set changed 0
set traces 0
for {set y 0} {$y < $h} {incr y} {
    for {set x 0} {$x < $w} {incr x} {
        if {[$before get $x $y] ne [$crossed get $x $y]} { incr changed }
        if {[$before get $x $y] ne [$after get $x $y]} { incr traces }
    }
}
check "inverted cross appears ($changed pixels)" {$changed >= 40}
check "inverted cross at the cursor" {[$before get [expr {$kx + 10}] $ky] ne [$crossed get [expr {$kx + 10}] $ky]}
check_eq "drawn twice it leaves no trace" $traces 0
image delete $before $crossed $after

finish
