// The command that remaps the texture coordinates of the selected surfaces.
#ifndef QUIB_BUILD_TEXTURE_REMAP_H
#define QUIB_BUILD_TEXTURE_REMAP_H

// Handler of `remap_textures`: the surfaces the selection covers wholly get
// the mapping `type` (0-5 planar along a view axis, 6 spherical) fitted to
// the selection's box, as one undo step "remap texture coords"; all views
// are redrawn.
void command_remap_textures(int type);

#endif
