# The keyboard: shortcuts and context menus of every screen, undo and redo through the window, the
# accessible names, the shortcut overview, and the monthly workflow driven by keys alone.
paylune_add_test(test_shortcuts LABEL gui SOURCES test_shortcuts.cpp keys_support.h)
paylune_add_test(test_undo_window LABEL gui SOURCES test_undo_window.cpp keys_support.h)
paylune_add_test(test_accessible_names LABEL gui SOURCES test_accessible_names.cpp keys_support.h)
paylune_add_test(test_keyboard_focus LABEL gui SOURCES test_keyboard_focus.cpp keys_support.h)
paylune_add_test(test_keyboard_workflow LABEL gui SOURCES test_keyboard_workflow.cpp keys_support.h)
