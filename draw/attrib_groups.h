#pragma once
// The mask the drawing routines save and restore render state with: the
// twenty attribute groups OpenGL 1.1 defines, GL_CURRENT_BIT (0x1) up to
// GL_SCISSOR_BIT (0x80000). It is ours, not the header's GL_ALL_ATTRIB_BITS:
// Mesa defines that as 0xFFFFFFFF, which would also take in the groups of
// later versions (multisampling) and so save state no routine here changes.
constexpr unsigned int AllGL11AttribBits = 0xFFFFF;
static_assert(AllGL11AttribBits == (0x80000u << 1) - 1, "twenty groups, one bit each");
