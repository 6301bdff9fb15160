// The application toolkit's page-model side (library qz_ui_model, no Qt).
// A page model includes this header; its Qt binding includes ui_qt.h.
//
//   services.h              message boxes, beeps, help, wait cursor, process
//                           start, clock, string tables, window timers
//   testing/recording_services.h
//                           recorders and hand-stepped timers for tests
//   string_tables.h         BuiltInStringTable: English built in, a language on top
//   control_view.h          ControlView: state per control id (text, enabled,
//                           visible, checked, lines with item data, selection,
//                           range/position); User* calls are the only source
//                           of notifications (code never notifies)
//   sorted_items.h          sorted lines, prefix and exact search
//   data_exchange.h         RadioGroup (index in tab order, -1 none) and
//                           DataExchange (controls <-> members, both ways)
//   scroll_models.h         scroll codes 0-8; trackbar keys, drag and wheel;
//                           spin steps (default range 100..0: up lowers)
//   property_sheet_model.h  PropertySheetModel / PropertyPage lifecycle
//   colors.h, draw_list.h   colour values, system colours, drawing lists
//   color_slider_model.h    colour slider colours and drawing; trackbar layout
//   indicators.h            LED cells, CScrollStepper, seven-segment figures
//   hot_tab_model.h         hot-tracking tabs: children, enable flags, hover
//   background_layout.h     tiled, centred or stretched dialog backgrounds
//   animated_text_model.h   the scrolling text's lines, styles and ticks
#pragma once

#include "app_common/ui/animated_text_model.h"
#include "app_common/ui/background_layout.h"
#include "app_common/ui/color_slider_model.h"
#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/data_exchange.h"
#include "app_common/ui/draw_list.h"
#include "app_common/ui/hot_tab_model.h"
#include "app_common/ui/indicators.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/scroll_models.h"
#include "app_common/ui/services.h"
#include "app_common/ui/sorted_items.h"
#include "app_common/ui/string_tables.h"
