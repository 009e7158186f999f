// The built-in command table, in the order `list` shows it. A row whose
// handler is still null belongs to a command that is not built yet: the
// lookup and `list` skip it.
#include "shell/command_table.h"

#include "fileio/textures/texture_commands.h"
#include "model/palette_commands.h"
#include "quib/gl_texture.h"
#include "quib/camera.h"
#include "quib/clipboard.h"
#include "quib/convex_hull.h"
#include "quib/delete.h"
#include "quib/edge_edit.h"
#include "quib/draw_mode.h"
#include "quib/delaunay.h"
#include "quib/create_surface.h"
#include "quib/bevel.h"
#include "quib/triangulate.h"
#include "quib/edge.h"
#include "quib/align.h"
#include "quib/animator.h"
#include "quib/boolean.h"
#include "quib/entity.h"
#include "quib/extrude.h"
#include "quib/extrude_path.h"
#include "quib/fill_holes.h"
#include "quib/group.h"
#include "quib/hide_lock.h"
#include "quib/hierarchy.h"
#include "quib/insert_vertex.h"
#include "quib/lscm.h"
#include "quib/make_hole.h"
#include "quib/merge.h"
#include "quib/mirror.h"
#include "quib/normals.h"
#include "quib/optimize.h"
#include "quib/print.h"
#include "quib/quadrangulate.h"
#include "quib/reduce.h"
#include "quib/remove_surfaces.h"
#include "quib/revolve.h"
#include "quib/rotate.h"
#include "quib/scale.h"
#include "quib/select_criteria.h"
#include "quib/selection.h"
#include "quib/slice.h"
#include "quib/spike.h"
#include "quib/spline.h"
#include "quib/subdivision.h"
#include "quib/surface_arrange.h"
#include "quib/surface_attributes.h"
#include "quib/surface_tools.h"
#include "quib/texture_attributes.h"
#include "quib/texture.h"
#include "quib/translate.h"
#include "quib/undo.h"
#include "quib/vertex_moves.h"
#include "quib/view.h"
#include "quib/weld.h"
#include "shell/files/file_commands.h"
#include "shell/object_commands.h"
#include "shell/plugin_host.h"
#include "shell/prefs/pref_table.h"
#include "shell/selection_commands.h"
#include "shell/shell_commands.h"
#include "shell/window_commands.h"
#include "quib/text.h"
#include "shapes/font_model_text.h"
#include "shapes/texture_remap.h"
#include "view/uv/uv_editor.h"
#include "view/view_commands.h"
#include "view/view_keys.h"

namespace {

// Every handler in the table goes through this one wrapper, so handlers with different parameter
// lists, such as three floats for move and an entity plus two strings for entity_set_value, can
// sit in the same field of command_t. Because the wrapping hides those differences, the count and
// format string beside a handler are what describe its arguments in the row. When a handler's
// parameters change, change them in its row too.
#define H(f) QB_COMMAND_FUNC(f)

// A row gives name, handler, argument count, format string, argument usage and help text. The
// count matches the letters of the format: extrude_dist has 4 with "fffd", three floats then an
// int; "s" marks a string and "p" an entity or similar handle. A count of 0 with "argv" does not
// mean no arguments: rotate_full_axis_angle lists seven. Several handlers serve two names, such as
// command_add_text for add_text and create_text, so a changed signature must be followed in both
// rows. Rows are not sorted by name, so a search cannot rely on alphabetical order.
command_t table[] = {
    {"add_pref", H(command_add_pref), 2, "ss", "<string pref-name> <string default-value>", nullptr},
    {"add_text", H(command_add_text), 1, "s", "<string text>", nullptr},
    {"adjust_subdivision_level", H(command_selected_change_subdivision_level), 1, "d", "<int adjust>",
     "adjust subdiv level on selected objects -ve or +ve"},
    {"animator_advance_animation", H(animator_advance_animation), 1, "f", "<float>", "animator advance animation"},
    {"animator_get_current_time", H(command_animator_get_current_time), 0, nullptr, nullptr, "animator get current time"},
    {"animator_get_max_time", H(command_animator_get_max_time), 0, nullptr, nullptr, "animator get max time"},
    {"animator_set_current_time", H(animator_set_current_time), 1, "f", "<float>", "animator set current time"},
    {"align_vertices_to_axis", H(selected_vertices_align_to_axis), 1, "d", "<int axis 0 x, 1 y, 2 z>", "align vertices to axis"},
    {"align_objects", H(command_selected_objects_align), 0, "argv", "<int x> <int y> <int z> <int kind 0 max, 1 min, 2 centre, 3 location>", "align objects"},
    {"boolean", H(command_do_boolean), 0, "argv", "<subtract, union or intersect>", "perform a boolean operation"},
    {"calc_surface_area", H(selected_calc_area), 0, nullptr, nullptr, "calc surface area"},
    {"camera_move_forward", H(qb_camera_move_forward), 2, "pf", "<camera entity> <distance>", "camera move forward"},
    {"camera_move_left", H(qb_camera_move_left), 2, "pf", "<camera entity> <distance>", "camera move left"},
    {"camera_move_up", H(qb_camera_move_up), 2, "pf", "<camera entity> <distance>", "camera move up"},
    {"camera_turn_left", H(qb_camera_turn_left), 2, "pf", "<camera entity> <angle degs>", "camera turn left"},
    {"camera_turn_up", H(qb_camera_turn_up), 2, "pf", "<camera entity> <angle degs>", "camera turn up"},
    {"clear_all", H(command_clear_all), 0, nullptr, nullptr, "clear all"},
    {"clear_selection", H(clear_selection_refresh), 0, nullptr, nullptr, "clear selection"},
    {"clipboard_copy", H(clipboard_copy), 0, nullptr, nullptr, "clipboard copy"},
    {"clipboard_cut", H(clipboard_cut), 0, nullptr, nullptr, "clipboard cut"},
    {"clipboard_paste", H(clipboard_paste), 0, nullptr, nullptr, "clipboard paste"},
    {"clone_selection", H(command_clone_selection), 0, nullptr, nullptr, "adds copies of the selection to the scene (undoable)"},
    {"commit_subdivisions", H(selected_commit_subdivisions), 0, nullptr, nullptr, nullptr},
    {"combine_surfaces", H(selected_combine_surfaces), 0, nullptr, nullptr, "combine surfaces"},
    {"convexhull", H(selected_make_convex_hull), 0, nullptr, nullptr, "convexhull"},
    {"copy_3d_win_to_clipboard", H(command_copy_3d_win_to_clipboard), 0, nullptr, nullptr, "copy 3d win to clipboard"},
    {"create_quad", H(selected_create_quad_from_three_vertices), 0, nullptr, nullptr, "create quad"},
    {"createsurface", H(selected_create_surface), 0, nullptr, nullptr, "createsurface"},
    {"create_text", H(command_add_text), 1, "s", "<string text>", nullptr},
    {"delaunay", H(selected_delaunay), 1, "d", "<int axis 0 XY, 1 ZY, 2 XZ>", "delaunay"},
    {"get_object_under_mouse", H(command_get_object_under_mouse), 3, "sdd", "<string windowtkname> <int x> <int y>", "the object seen under a point of a view, 0 for none"},
    {"edit_palette_entry", H(command_edit_palette_entry), 1, "d", "<int entry>", "open the colour editor on a palette entry"},
    {"entity_get_class_name", H(command_entity_get_class_name), 1, "p", "<entity>", "entity get class name"},
    {"entity_get_class", H(command_entity_get_class), 1, "p", "<entity>", "entity get class"},
    {"entity_get_resource", H(command_entity_get_resource), 2, "ps", "<entity> <string>", "entity get resource"},
    {"entity_set_value", H(command_entity_set_value), 3, "pss", "<entity> <string> <string>", "entity set value"},
    {"entity_get_value", H(command_entity_get_value_as_string), 2, "ps", "<entity> <string>", "entity get value"},
    {"entitymanager_get_all", H(com_entitymanager_get_all), 0, nullptr, nullptr, "entitymanager get all"},
    {"entitymanager_get_by_class", H(com_entitymanager_get_by_class), 1, "s", "<string>", "entitymanager get by class"},
    {"entity_class_get_resources", H(com_class_get_resources), 1, "p", "<entity>", "entity class get resources"},
    {"execute", H(command_execute), 1, "s", "<string system-command>", nullptr},
    {"export_selection", H(command_export_selection), 2, "ss", "<exporter id> <filename>", "writes copies of the selection with the exporter of that id"},
    {"exporter_write_file", H(command_exporter_write_file), 2, "ss", "<exporter id> <filename>", "writes the scene with the exporter of that id"},
    {"exporter_select_file", H(command_exporter_select_file), 1, "s", "<exporter id>", "asks for a file name and exports the scene to it"},
    {"exporters_get_names", H(command_exporters_get_names), 0, nullptr, nullptr, "the ids of all exporters"},
    {"exporters_get_descs", H(command_exporters_get_descs), 0, nullptr, nullptr, "the descriptions of all exporters"},
    {"exporters_get_suffixes", H(command_exporters_get_suffixes), 0, nullptr, nullptr, "the file suffixes of all exporters"},
    {"extrude_along_path", H(qb_extrude_along_path), 0, nullptr, nullptr, "extrude along path"},
    {"extrude_edges", H(selected_extrude_edges), 0, nullptr, nullptr, "extrude edges"},
    {"exp", H(selected_exp), 0, nullptr, nullptr, "experiment"},
    {"extrude_normal_dist", H(selected_extrude_normal_dist), 2, "ff", "<float distance> <float sections>", "extrude normal dist"},
    {"extrude_dist", H(selected_extrude_dist), 4, "fffd", "<float x> <float y> <float z> <int sections>", "extrude dist"},
    {"delete", H(delete_all_selected), 0, nullptr, nullptr, "delete"},
    {"divide_edge", H(selected_divide_edges), 0, nullptr, nullptr, "divide edge"},
    {"duplicate", H(selected_duplicate), 0, nullptr, nullptr, "duplicate"},
    {"file_is_recognized_geometry", H(command_file_is_recognized_geometry), 1, "s", "<filename>", "yes when an importer reads files of that suffix, else no"},
    {"file_is_recognized_image", H(command_file_is_recognized_image), 1, "s", "<string filename>", "yes when a texture loader serves the file's suffix, else no"},
    {"file_select_texture", H(file_select_texture), 0, nullptr, nullptr, "open a texture file dialog and load a texture, set tetxure on current selection"},
    {"file_select_texture_noset", H(file_select_texture_noset), 0, nullptr, nullptr, "load (or reload) a texture file chosen by the user"},
    {"file_select_background_image", H(file_select_background_image), 1, "d", "<windownum>", "open a texture file dialog and load as a background image"},
    {"fill_holes", H(command_fill_holes), 0, nullptr, nullptr, "experimental - do not use!"},
    {"fit_selected_all", H(fit_selected_all), 0, nullptr, nullptr, "fit selected all"},
    {"fit_all", H(fit_all), 0, nullptr, nullptr, "fit all"},
    {"flatten_surfaces", H(selected_flatten_surfaces), 0, nullptr, nullptr, "flatten surfaces"},
    {"flip_edge", H(selected_flip_edge), 0, nullptr, nullptr, "flip edge"},
    {"get_3d_cursor", H(command_get_3d_cursor), 0, nullptr, nullptr, "get 3d cursor"},
    {"get_axis_from_selection", H(command_get_axis_from_selection), 0, nullptr, nullptr, "get axis from selection"},
    {"get_current_object", H(command_get_current_object), 0, nullptr, nullptr, "get current object"},
    {"get_world", H(command_get_world), 0, nullptr, nullptr, "get world"},
    {"get_info", H(command_get_info), 0, nullptr, nullptr, "get info"},
    {"get_importer_info", H(command_get_importer_info), 0, nullptr, nullptr, "a table of the importers"},
    {"get_exporter_info", H(command_get_exporter_info), 0, nullptr, nullptr, "a table of the exporters"},
    {"get_plugin_info_all", H(command_get_plugin_info_all), 0, nullptr, nullptr, "file name and about text of every loaded plugin"},
    {"get_plugin_info", H(command_get_plugin_info), 1, "s", "<string plugin-path>", "help text of a loaded plugin"},
    {"get_plugin_about", H(command_get_plugin_about), 1, "s", "<string plugin-path>", "name and version text of a loaded plugin"},
    {"get_plugin_list", H(command_get_plugin_list), 0, nullptr, nullptr, "paths of the loaded plugins, in load order"},
    {"get_lights", H(command_get_lights), 0, nullptr, nullptr, "get lights"},
    {"get_platform", H(command_get_platform), 0, nullptr, nullptr, "returns a string indicating the OS/machine type"},
    {"get_selected_objects", H(command_get_selected_objects), 0, nullptr, nullptr, "get selected objects"},
    {"get_selection_size", H(command_get_selection_size), 0, nullptr, nullptr, "get selection size"},
    {"get_selection_centre", H(command_get_selection_centre), 0, nullptr, nullptr, "get selection centre"},
    {"get_textures", H(tcl_get_textures), 0, nullptr, nullptr, "handles of all loaded textures, in id order"},
    {"get_texture_repoff", H(command_get_texture_repoff), 0, nullptr, nullptr, "get texture repoff"},
    {"get_version_string", H(command_get_version_string), 0, nullptr, nullptr, "get version string"},
    {"get_version_number", H(command_get_version_number), 0, nullptr, nullptr, "get version number"},
    {"goto_selected_all", H(goto_selected_all), 0, nullptr, nullptr, "goto selected all"},
    {"group", H(group_selected_objects), 0, nullptr, "group", "group selected objects"},
    {"hide_selected", H(hide_selected), 0, nullptr, nullptr, "hide selected"},
    {"help", H(command_help), 0, "argv", nullptr, "help <command> - gives help text for specified command"},
    {"hide_unselected", H(hide_unselected), 0, nullptr, nullptr, "hide unselected"},
    {"hier_reset_changed_flag", H(command_hier_reset_changed_flag), 0, nullptr, nullptr, "hier reset changed flag"},
    {"hier_has_changed", H(command_hier_has_changed), 0, nullptr, nullptr, "hier has changed"},
    {"hier_set_changed", H(command_hier_set_changed), 0, nullptr, nullptr, "hier set changed"},
    {"insert_vertex", H(selected_insert_vertex), 0, nullptr, nullptr, "insert vertex"},
    {"inituv", H(command_inituv), 1, "s", "<string>", "inituv"},
    {"keypress", H(command_keypress), 3, "dsd", "<winid> <key> <qual>", "keypress"},
    {"keypresswin", H(command_keypresswin), 3, "ssd", "<tkwinname> <key> <qual>", "keypresswin"},
    {"list", H(command_list), 0, nullptr, nullptr, "get a list of all Quib commands"},
    {"load_qb", H(command_load_qb), 1, "s", "<filename>", "load an Quib format file"},
    {"load_file", H(command_load_file), 1, "s", "<filename>", "load a geometry file (uses file suffix to determine importer)"},
    {"load_file_select", H(command_load_file_select), 1, "s", "<title>", "asks for a geometry file and imports it"},
    {"add_new_texture", H(add_new_texture_reload), 2, "ss", "<string filename> <string name>", "load a texture, or reload it in place when loaded"},
    {"search_and_set_new_texture", H(command_search_and_set_new_texture), 2, "ss", "<geometryfilename> <texturename>", "find a texture as a model file would and load it; returns its id or -1"},
    {"load_background_image", H(command_load_background_image), 2, "sd", "<string filename> <int viewid, -1 all>", "load background image"},
    {"lock_selected", H(lock_selected), 0, nullptr, nullptr, "lock selected"},
    {"lock_unselected", H(lock_unselected), 0, nullptr, nullptr, "lock unselected"},
    {"menu_credits", H(command_menu_credits), 0, nullptr, nullptr, "menu credits"},
    {"mipmap_set_nearest", H(qb_set_mipmap_nearest), 0, nullptr, nullptr, "sharp-edged (nearest) filtering for textures loaded from now on"},
    {"mirror", H(selected_mirror), 1, "d", "<int axis>", "mirror selected about specified axis"},
    {"move", H(command_move_selection), 3, "fff", "<float x> <float y> <float z>", "move"},
    {"move_to", H(selection_move_to_f), 3, "fff", "<float x> <float y> <float z>", "translate selection (absolute - based on centre point)"},
    {"new_cube", H(command_new_cube), 0, nullptr, nullptr, "new cube"},
    {"new_palette_entry", H(command_new_palette_entry), 1, "d", "<int entry>", "append a copy of a palette entry to the palette"},
    {"prefs_set_defaults", H(command_prefs_set_defaults), 0, nullptr, nullptr, "prefs set defaults"},
    {"object_duplicate_in_place", H(command_duplicate_object_in_place), 1, "p", "<entity>", "object duplicate in place"},
    {"object_explode", H(selected_object_explode), 1, "f", "<float>", "object explode"},
    {"object_find_bound", H(command_object_find_bound), 1, "p", "<int object_id>", "returns 6 floats - max point and min point"},
    {"object_get_children", H(command_object_get_children), 1, "p", "<entity>", "object get children"},
    {"object_get_info", H(command_object_get_info), 1, "p", "<entity>", "object get info"},
    {"object_get_type", H(command_object_get_type), 1, "p", "<entity>", "object get type"},
    {"object_get_name", H(command_object_get_name), 1, "p", "<entity>", "object get name"},
    {"object_get_surfaces", H(command_object_get_surfaces), 1, "p", "<entity>", "object get surfaces"},
    {"object_get_vertices", H(command_object_get_vertices), 1, "p", "<entity>", "object get vertices"},
    {"object_get_centre", H(command_object_get_centre), 1, "p", "<entity>", "object get centre"},
    {"object_get_url", H(command_object_get_url), 1, "p", "<entity>", "object get url"},
    {"object_get_data", H(command_object_get_data), 1, "p", "<entity>", "object get data"},
    {"object_get_crease_angle", H(command_object_get_crease_angle), 1, "p", "<entity>", "object get crease angle"},
    {"object_set_crease_angle", H(command_object_set_crease_angle), 2, "pf", "<entity> <float>", "object set crease angle"},
    {"object_get_subdivision_level", H(command_object_get_subdivision_level), 1, "p", "<entity>", "object get subdivision level"},
    {"object_set_subdivision_level", H(command_object_set_subdivision_level), 2, "pd", "<entity> <int>", "object set subdivision level"},
    {"object_set_data", H(command_object_set_data), 2, "ps", "<entity> <string>", "object set data"},
    {"object_set_name", H(command_object_set_name), 2, "ps", "<entity> <string>", "object set name"},
    {"object_calc_normals", H(command_object_calc_normals), 1, "p", "<entity>", "object calc normals"},
    {"object_fragment", H(selected_object_fragment), 0, nullptr, nullptr, "object fragment"},
    {"object_merge", H(selected_object_merge), 0, nullptr, nullptr, "object merge"},
    {"object_lscm", H(selected_object_lscm), 0, nullptr, nullptr, "object lscm"},
    {"object_mirror", H(selected_object_mirror), 1, "d", "<int 0-5>", "mirrors +x, -x, +y, -y, +z or -z"},
    {"object_move_to_head", H(command_object_move_to_head), 1, "p", "<entity>", "object move to head"},
    {"object_move_to_tail", H(command_object_move_to_tail), 1, "p", "<entity>", "object move to tail"},
    {"object_move_up", H(command_object_move_up), 1, "p", "<entity>", "object move up"},
    {"object_move_down", H(command_object_move_down), 1, "p", "<entity>", "object move down"},
    {"object_recentre", H(selected_recentre), 0, nullptr, nullptr, "object recentre"},
    {"object_is_selected", H(command_object_is_selected), 1, "p", "<entity>", "object is selected"},
    {"object_is_visible", H(command_object_is_visible), 1, "p", "<entity>", "object is visible"},
    {"object_is_hidden", H(command_object_is_hidden), 1, "p", "<entity>", "object is hidden"},
    {"object_is_locked", H(command_object_is_locked), 1, "p", "<entity>", "object is locked"},
    {"object_hide", H(command_object_hide), 1, "p", "<entity>", "object hide"},
    {"object_unhide", H(command_object_unhide), 1, "p", "<entity>", "object unhide"},
    {"object_lock", H(command_object_lock), 1, "p", "<entity>", "object lock"},
    {"object_reparent", H(command_object_reparent), 2, "pp", "<entity> <entity>", "object reparent"},
    {"object_unlock", H(command_object_unlock), 1, "p", "<entity>", "object unlock"},
    {"object_select", H(command_object_select), 1, "p", "<entity>", "object select"},
    {"object_select_multiple", H(command_select_objects), 0, "argv", nullptr, "object select multiple"},
    {"object_deselect", H(command_object_deselect), 1, "p", "<entity>", "object deselect"},
    {"object_mincentre", H(selected_mincentre), 0, nullptr, nullptr, "object mincentre"},
    {"object_snap_together_by_vertices", H(allign_objects_using_2_vert), 0, nullptr, nullptr, "object snap together by vertices"},
    {"optimize", H(optimize_selected), 0, nullptr, nullptr, "optimize"},
    {"optimize_surfaces", H(selected_optimize_surfaces), 0, nullptr, nullptr, "optimize surfaces"},
    {"quad_from_triangle_pair", H(selected_quad_from_triangle_pair), 0, nullptr, nullptr, "quad from triangle pair"},
    {"palette_get_material", H(command_palette_get_material), 1, "d", "<int entry>", "returns the material handle of a palette entry"},
    {"plugin_load", H(command_plugin_load), 1, "s", "<string plugin-path>", "load and initialise a plugin file"},
    {"recalc_normals_all", H(recalc_normals_all), 0, nullptr, nullptr, "recalculate all normals"},
    {"redo", H(REDO), 0, nullptr, nullptr, "redo last undo"},
    {"redraw_all", H(redraw_all), 0, nullptr, nullptr, "redraw all"},
    {"redraw_3d", H(redraw_3d), 0, nullptr, nullptr, "redraw 3d"},
    {"redraw_orth", H(redraw_orth), 0, nullptr, nullptr, "redraw orth"},
    {"reduce", H(selected_objects_reduce), 1, "d", "<int target percentage vertex loss>", "reduce polys"},
    {"remake_subdivisions", H(command_selected_remake_subdivisions), 0, nullptr, nullptr, "remake subdivisions on selected objects"},
    {"remap_textures", H(command_remap_textures), 1, "d", "<int view projection 0-5, 6 spherical>", "remap the texture coordinates of the selected surfaces"},
    {"removesurface", H(selected_remove_surfaces), 0, nullptr, nullptr, "remove selected surfaces, vertices remain"},
    {"reset_views", H(reset_views), 0, nullptr, nullptr, "reset views"},
    {"resource_get_name", H(command_resource_get_name), 1, "p", "<entity>", "resource get name"},
    {"resource_get_type", H(command_resource_get_type), 1, "p", "<entity>", "resource get type"},
    {"resource_get_flags", H(command_resource_get_flags), 1, "p", "<entity>", "resource get flags"},
    {"revolve", H(rotate_form_selected_objects), 1, "d", "<int axis>", "Revolve selected around an axis"},
    {"rotate", H(rotate_selection_f), 3, "fff", "<float x-angle> <float y-angle> <float z-angle>", "rotate"},
    {"rotate_axis_angle", H(selection_rotate_axis_angle), 2, "ff", "<float axis 0 x, 1 y, 2 z> <float angle>", "rotate axis angle"},
    {"rotate_full_axis_angle", H(com_selection_rotate_full_axis_angle), 0, "argv", "<float axis x> <float axis y> <float axis z> <float centre x> <float centre y> <float centre z> <float angle>", "rotate full axis angle"},
    {"rotate_about", H(rotate_selection_about_f), 6, "ffffff", "<float x-angle> <float y-angle> <float z-angle> <float centre x> <float centre y> <float centre z>", "rotate about"},
    {"save_qb", H(command_save_qb), 1, "s", "<filename>", "save an Quib format file"},
    {"save_selection_qb", H(command_save_selection_qb), 1, "s", "<filename>", "save the selection as a Quib format file"},
    {"save_settings", H(command_save_settings), 0, nullptr, nullptr, "save settings"},
    {"set_no_texture", H(selected_texture_off), 0, nullptr, nullptr, "set no texture"},
    {"scale", H(selected_scale), 3, "fff", "<float scale-x> <float scale-y> <float scale-z>", "scale"},
    {"search_and_set_texture", H(command_search_and_set_texture_undoable), 3, "pss", "<object> <texturepath> <texturename>", "search and set texture"},
    {"selection_changed", H(selection_changed), 1, "s", "<string>", "call the callbacks that update to the new selection"},
    {"select_all", H(select_all), 0, nullptr, nullptr, "select all"},
    {"select_boundary_vertices", H(command_select_boundary_vertices), 0, nullptr, "from the current selection, select vertices that are on external edges", nullptr},
    {"select_by_name", H(select_by_name), 1, "s", "<string>", "select by name"},
    {"select_loop", H(command_select_loop), 0, nullptr, "select a loop", nullptr},
    {"select_outer_vertices", H(command_select_outer_vertices), 0, nullptr, "select outer vertices of current selection", nullptr},
    {"select_part_selected_surfaces", H(select_part_selected_surfaces), 0, nullptr, nullptr, "select part selected surfaces"},
    {"selection_get_info", H(command_selection_get_info), 0, nullptr, nullptr, "get info about seletion (returns <objects> <surfaces> <edges> <vertices>"},
    {"selected_thicken", H(command_selected_objects_thicken), 2, "df", "<int> <float>", "selected thicken"},
    {"selection_get_num_vertices", H(command_selection_get_num_vertices), 0, nullptr, nullptr, "selection get num vertices"},
    {"selection_get_num_surfaces", H(command_selection_get_num_surfaces), 0, nullptr, nullptr, "selection get num surfaces"},
    {"selection_get_num_objects", H(command_selection_get_num_objects), 0, nullptr, nullptr, "selection get num objects"},
    {"nothing_is_selected", H(command_nothing_is_selected), 0, nullptr, nullptr, "nothing is selected"},
    {"select_surfaces_by_material", H(select_surfaces_by_material), 1, "d", "<material number>", "select surfaces by material"},
    {"selected_texture_off", H(selected_texture_off), 0, nullptr, nullptr, "selected texture off"},
    {"set_3d_cursor", H(set_3d_cursor), 3, "fff", "<float x> <float y> <float z>", "set 3d cursor"},
    {"set_col", H(selected_set_surface_col_index), 1, "d", "<int colindex>", "set selected surfaces to this col"},
    {"set_current_object_data", H(command_set_current_object_data), 1, "s", "<string>", "set current object data"},
    {"set_current_object_name", H(command_set_current_object_name), 1, "s", "<string>", "set current object name"},
    {"set_current_object_url", H(command_set_current_object_url), 1, "s", "<string>", "set current object url"},
    {"set_draw_mode", H(set_new_draw_mode_string), 1, "s", "<string draw-mode-num>", "set draw mode (the tool's name: move, rotate, extrude, ...)"},
    {"set_palette_entry", H(command_set_palette_entry), 15, "dffffffffffffff", "<int entry> <float r g b diffuse> <float r g b ambient> <float r g b emissive> <float r g b specular> <float shininess> <float transparency>", "set the values of a palette entry"},
    {"set_select_mode", H(set_new_select_mode), 1, "d", "<int>", "set select mode"},
    {"set_texture", H(selected_texture_set), 1, "d", "<int texture-num>", "set texture"},
    {"set_texture_repeats", H(selected_set_texture_repeats), 2, "ff", "<float rx> <float ry>", "set texture repeats"},
    {"set_texture_offsets", H(selected_set_texture_offsets), 2, "ff", "<float rx> <float ry>", "set texture offsets"},
    {"set_surface_type", H(selected_set_surface_type), 1, "d", "<int surfacetype>", "set surface type"},
    {"size_to", H(selection_size_to_f), 3, "fff", "<float x> <float y> <float z>", "size to"},
    {"smooth_vertices", H(selected_smooth_vertices), 0, nullptr, nullptr, "smooth vertices"},
    {"snaptogether", H(selected_snap_together), 0, nullptr, nullptr, "snaptogether"},
    {"snaptofirst", H(selected_snap_to_first), 0, nullptr, nullptr, "snaptofirst"},
    {"snaptogetherdistance", H(selected_snap_together_distance), 1, "f", "<dist>", "snap vertices together by distance"},
    {"snaptogrid", H(selected_snap_to_grid), 0, nullptr, nullptr, "move all selected vertices to closest grid point"},
    {"spherize", H(selected_vertices_spherize), 0, nullptr, nullptr, "spherize"},
    {"surface_bevel", H(selected_surfaces_bevel), 0, nullptr, nullptr, "surface bevel"},
    {"surface_indent", H(selected_surfaces_indent), 0, nullptr, nullptr, "surface indent"},
    {"start_web_browser", H(command_start_web_browser), 1, "s", "<url or file>", "start web browser"},
    {"surface_change_vertex_order", H(selected_surface_change_vertex_order), 0, nullptr, nullptr, "surface change vertex order"},
    {"surface_create_object", H(selected_surfaces_create_object), 0, nullptr, nullptr, "surface create object"},
    {"surface_flip_normals", H(selected_flip_surface_normals), 0, nullptr, nullptr, "surface flip normals"},
    {"surface_randomize_normals", H(selected_randomize_surface_normals), 0, nullptr, nullptr, "surface randomize normals"},
    {"surface_orient_adjacent", H(selected_surface_orient_adjacent), 0, nullptr, nullptr, "surface orient adjacent"},
    {"surfaces_lscm", H(selected_surfaces_lscm), 0, nullptr, nullptr, "surfaces lscm"},
    {"surface_make_hole", H(selected_surfaces_make_hole), 0, nullptr, nullptr, "surface make hole"},
    {"surface_set_shaded", H(selected_set_surface_shading), 1, "d", "<int flag>", "surface set shaded"},
    {"surface_set_twosided", H(selected_set_surface_twosided), 1, "d", "<int flag>", "surface set twosided"},
    {"surface_spike", H(selected_spike_surfaces), 0, nullptr, nullptr, "surface spike"},
    {"surface_spline", H(spline_selected), 0, nullptr, nullptr, "surface spline"},
    {"surfaces_hide_selected", H(qb_command_hide_selected_surfaces), 0, nullptr, nullptr, "surfaces hide selected"},
    {"surfaces_unhide_all", H(qb_command_unhide_hidden_surfaces), 0, nullptr, nullptr, "surfaces unhide all"},
    {"select_surfaces_connected", H(command_surfaces_select_connected), 0, nullptr, nullptr, "select surfaces connected"},
    {"select_surfaces_by_type", H(surfaces_select_by_type), 0, "argv", "<string type>", "select surfaces by type"},
    {"test", H(test), 0, nullptr, nullptr, "test"},
    {"surface_subdivide", H(selected_subdivide_surfaces), 0, nullptr, nullptr, "surface subdivide"},
    {"surface_slice", H(selected_slice_surface_across_vertices), 0, nullptr, nullptr, "surface slice"},
    {"surface_triangulate", H(selected_surface_triangulate), 0, nullptr, nullptr, "surface triangulate"},
    {"object_subdivision", H(selected_subdivide_objects), 0, nullptr, nullptr, nullptr},
    {"texture_set", H(selected_texture_set), 1, "d", "<int texture-index>", "texture set"},
    {"ttfont_create_text", H(command_ttfont_create_text), 0, "argv",
     "<font path> <text> <object type> <point size> <extrude depth> <bevel depth> <bevel angle> <font detail>",
     "Render 3D text shaped by truetype (.ttf) font"},
    {"ungroup", H(ungroup_selected_objects), 0, nullptr, "ungroup", "ungroup selected objects"},
    {"undo", H(UNDO), 0, nullptr, nullptr, "undo"},
    {"unhide", H(show_all), 0, nullptr, nullptr, "unhide"},
    {"unlock", H(unlock_all), 0, nullptr, nullptr, "unlock"},
    {"unselect_by_name", H(unselect_by_name), 1, "s", "<string>", "remove objects with this name from the selection"},
    {"unshare_vertices", H(selected_unshare_vertices), 0, nullptr, nullptr, "unshare vertices"},
    {"vertices_set_uv_seam", H(selected_vertices_set_uv_seam), 1, "d", "Boolean set_unset", "vertices set uv seam"},
    {"view_copy_to_clipboard", H(command_view_copy_to_clipboard), 1, "d", "<int viewid>", "view copy to clipboard"},
    {"view_camera_is_walk", H(command_view_camera_is_walk), 1, "d", "<int viewid>", "view camera is walk"},
    {"view_camera_get_fov", H(command_view_camera_get_fov), 1, "d", "<int viewid>", "view camera get fov"},
    {"view_camera_set_fov", H(command_view_camera_set_fov), 2, "dd", "<int viewid> <int degrees>", "view camera set fov"},
    {"view_camera_set_walk", H(command_view_camera_set_walk), 2, "dd", "<int viewid> <int walk>", "view camera set walk"},
    {"view_clear_background_image", H(command_view_clear_background_image), 1, "d", "<int viewid>", "view clear background image"},
    {"view_destroy", H(qb_view_destroy), 1, "d", "<int viewid>", "view destroy"},
    {"view_fit_all", H(command_view_fit_all), 1, "d", "<int viewid>", "view fit all"},
    {"view_fit_selected", H(command_view_fit_selected), 1, "d", "<int viewid>", "view fit selected"},
    {"view_get_camera", H(command_view_get_camera), 1, "d", "<int viewid>", "view get camera"},
    {"view_get_projection", H(command_view_get_projection), 1, "d", "<int viewid>", "view get projection"},
    {"view_goto_selected", H(command_view_goto_selected), 1, "d", "<int viewid>", "view goto selected"},
    {"view_openglify", H(qb_view_openglify), 3, "sdd", "<string windowtkname> <int viewid> <int projection>", "make this window into an Quib view"},
    {"view_reset", H(command_view_reset), 1, "d", "<int viewid>", "view reset"},
    {"view_redraw", H(command_view_redraw), 1, "d", "<int viewid>", "view redraw"},
    {"view_set_projection", H(qb_view_set_projection), 2, "dd", "<int viewid> <int projection>", "view set projection"},
    {"view_set_aa", H(command_view_set_aa), 2, "dd", "<int viewid> <int on>", "view set aa"},
    {"view_window_name_to_viewid", H(command_view_window_name_to_viewid), 1, "s", "<string windowtkname>", "view window name to viewid"},
    {"viewid_to_entity", H(command_viewid_to_entity), 1, "d", "<int viewid>", "viewid to entity"},
    {"views_fit_all", H(fit_all), 0, nullptr, nullptr, "views fit all"},
    {"views_get_num", H(command_views_get_num), 0, nullptr, nullptr, "views get num"},
    {"views_get_new_id", H(command_views_get_new_id), 0, nullptr, nullptr, "views get new id"},
    {"weld_vertices", H(command_weld_selected_vertices), 0, nullptr, nullptr, "weld selected vertices together"},
    {"windows_print_setup_dialog", H(windows_print_setup_dialog), 1, "s", "<string>", "windows print setup dialog"},
    {"windows_print_dialog", H(windows_print_dialog), 1, "d", "<int viewid>", "print this view"},
    {"zoomview", H(command_zoomview), 2, "dd", "<int viewid> <int direction>", "zoomview"},
};

}  // namespace

// Hands out the whole table, which has internal linkage and so can be reached by name only in this
// source file. The row count is written through count without a test, so it must point to a valid
// int. No sentinel row ends the table, so a caller has to stop at that count, and the count
// includes any row whose handler is null.
command_t *builtin_commands(int *count) {
  *count = (int)(sizeof table / sizeof table[0]);
  // The array turns into a pointer to its first row here and its length is lost, which is why the
  // count is taken above from the array itself: with 48-byte rows, three rows would give 144 / 48
  // = 3. Adding a row therefore needs no other change to the count. The table has static storage,
  // so the pointer stays valid for the whole run and must not be freed. It is neither const nor a
  // copy, so a change made through it is seen by every other user of the table.
  return table;
}
