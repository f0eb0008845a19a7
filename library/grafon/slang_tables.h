#pragma once
// Registration of the interpreter tables, called once from the first
// constructor of each class.

// Starts the interpreter (mathematical functions) and registers "ObjTable".
void RegisterObjTable();
// Starts the interpreter with its file functions (printing "Unable to
// initialize S-Lang." when it cannot), installs the error routine and
// registers "DataTable".
void RegisterDataTable();
// Registers "Objpenciltable".
void RegisterPencilTable();
// Registers "ObjfloatTable".
void RegisterFloatTable();
