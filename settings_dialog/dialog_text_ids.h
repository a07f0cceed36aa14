/* Numbers of the texts the settings dialog shows. The texts themselves are resources
   (resources/strings.rc: one string table per language); the control table names them by these
   numbers. Plain C defines, so the resource compiler reads this file too. */
#pragma once

/* Title strip and its close picture. */
#define TAVRIN_IDS_TITLE 200
#define TAVRIN_IDS_EXIT_TIP 201
/* Scenes, selection mode. */
#define TAVRIN_IDS_SCENE_HEADING 210
#define TAVRIN_IDS_WAY_HEADING 211
#define TAVRIN_IDS_WAY_CHOSEN 212
#define TAVRIN_IDS_WAY_RANDOM 213
#define TAVRIN_IDS_WAY_SHUFFLE 214
#define TAVRIN_IDS_WAY_EXPLORE 215
/* Explore's dive and its pace. */
#define TAVRIN_IDS_DIVE 216
#define TAVRIN_IDS_DIVE_PACE 217
/* Depth and colour cycling. */
#define TAVRIN_IDS_DEPTH_HEADING 220
#define TAVRIN_IDS_DEPTH_HINT 221
#define TAVRIN_IDS_DEPTH_RANDOM 222
#define TAVRIN_IDS_CYCLING_HEADING 223
#define TAVRIN_IDS_INTERVAL 224
/* Background music. */
#define TAVRIN_IDS_MUSIC_HEADING 230
#define TAVRIN_IDS_MUSIC_CD 231
#define TAVRIN_IDS_MUSIC_NONE 232
#define TAVRIN_IDS_MUSIC_FILE 233
#define TAVRIN_IDS_REPEAT 234
#define TAVRIN_IDS_BROWSE 235
#define TAVRIN_IDS_BROWSE_TITLE 236
#define TAVRIN_IDS_BROWSE_FILTER 237
/* Bottom of the dialog. */
#define TAVRIN_IDS_OK 240
#define TAVRIN_IDS_CANCEL 241
#define TAVRIN_IDS_CREDIT 242
/* The message when OK cannot save: %1 the files tried (one a line), %2 the keys not saved. */
#define TAVRIN_IDS_SAVE_FAILED 250
/* The message when the chosen music file's path cannot be kept in the ini file: %1 the path. */
#define TAVRIN_IDS_MUSIC_PATH_UNSTORABLE 251
/* The line about an unusable parameter file: %1 the file's name, %2 one of the reasons below. */
#define TAVRIN_IDS_PARAM_NOTICE 260
#define TAVRIN_IDS_PARAM_MISSING 261
#define TAVRIN_IDS_PARAM_UNREADABLE 262
#define TAVRIN_IDS_PARAM_TOO_SHORT 263
#define TAVRIN_IDS_PARAM_PALETTE_TOO_SMALL 264
#define TAVRIN_IDS_PARAM_PALETTE_TOO_LARGE 265
#define TAVRIN_IDS_PARAM_BAND_TOO_SMALL 266
#define TAVRIN_IDS_PARAM_FILTERS_TOO_MANY 267
