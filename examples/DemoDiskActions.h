// The disk actions of the C API on the installed machine.
#pragma once

// Marks the first healthy pass-through disk as spare and unmarks it again,
// printing its state and usage after each step, then shows the refusal (status
// and texts) of the same on the password-locked disk.
void DemoDiskActions();
