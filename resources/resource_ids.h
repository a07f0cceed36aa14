#pragma once
// Resource numbers shared by tavrin.rc and the program.
#define TAVRIN_IDS_DESCRIPTION 1  /* string 1: the screen saver's name in the display settings */
#define TAVRIN_IDI_ICON 100
#define TAVRIN_IDB_PREVIEW 101    /* the still 152 x 112 preview picture, when the build made one */
