// The identifiers of the program's resources, shared by the resource script and the code.
#pragma once

/** The program icon: a green badge with a yellow rim and a white-and-red key, 32 x 32, 16 colours.
 */
#define kProgramIcon 1
