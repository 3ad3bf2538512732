# The ci and gcc presets compile every target in unity batches
# (CMAKE_UNITY_BUILD): sources of one target that share most of their
# headers cost a fraction to compile together. The sources below are
# compiled on their own there, since a file-local name of theirs (an
# anonymous-namespace helper or constant) is also used by a neighbour in
# the same target. Other presets compile every source on its own, which
# keeps each file's includes honest.
function(melv_compile_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

melv_compile_alone(melvplat
  platform/src/files/file_ops.cpp platform/src/files/files.cpp platform/src/files/find.cpp
  platform/src/graphics/colour_profiles.cpp platform/src/graphics/colour_transforms.cpp
  platform/src/security/access_lists.cpp platform/src/security/file_security.cpp
  platform/src/security/tokens.cpp platform/src/security/userenv.cpp
  platform/src/spooler/spooler.cpp platform/src/spooler/spooler_forms.cpp
  platform/src/spooler/spooler_jobs.cpp platform/src/spooler/spooler_publish.cpp
  platform/src/stores/platform_ini.cpp platform/src/system/mutex.cpp
  platform/src/system/os_version.cpp platform/src/system/processes.cpp
  platform/src/system/virtual_memory.cpp)
melv_compile_alone(melveng
  platform/engine/src/clip.cpp platform/engine/src/device_draw.cpp platform/engine/src/draw.cpp
  platform/engine/src/font.cpp platform/engine/src/path.cpp platform/engine/src/pen.cpp
  platform/engine/src/stretch.cpp platform/engine/src/text_out.cpp platform/engine/src/xform.cpp)
melv_compile_alone(melvwin
  platform/window/src/listview.cpp)
melv_compile_alone(nvbidiss
  platform/companions/remote/set_devmode.cpp)
melv_compile_alone(melv-modelgen
  core/modelgen/pictures.cpp)
melv_compile_alone(devdatacore
  devdata/src/picture_tables.cpp devdata/src/reply_dispatch.cpp devdata/src/status_text.cpp)
melv_compile_alone(melvres
  tools/melvres/image.cpp tools/melvres/templates.cpp)
melv_compile_alone(melvspool_lib
  tools/melvspool/device_command.cpp tools/melvspool/queue_commands.cpp
  tools/melvspool/values.cpp)
melv_compile_alone(engine_bench
  bench/engine_text_bench.cpp bench/raster_bench.cpp)
melv_compile_alone(melvcore
  core/chapters/chapter_merge.cpp core/chapters/chapter_module.cpp core/context/context_cache.cpp
  core/description/rules.cpp core/feature_modules/color_matching.cpp
  core/feature_modules/color_matching_choice.cpp core/feature_modules/setting_locks.cpp
  core/persistence/device_fetch.cpp core/persistence/device_flags.cpp
  core/persistence/device_trays.cpp core/system/ini_text.cpp
  core/persistence/item_passes.cpp core/persistence/plugin_list.cpp
  core/persistence/settings_files.cpp core/persistence/ui_plugins.cpp
  core/rules/capability_lists.cpp core/rules/finishing_positions.cpp
  core/rules/paper_geometry.cpp core/settings/resolution_limit.cpp core/settings/devmode_fields.cpp
  core/settings/devmode_items.cpp core/persistence/devmode_merge.cpp core/settings/devmode_paper.cpp
  core/store/item_values.cpp core/system/data_folders.cpp core/system/path_macros.cpp
  core/system/printer_queries.cpp core/system/printer_strings.cpp
  core/user_lists/free_size_files.cpp core/user_lists/list_entries.cpp)
melv_compile_alone(melvgr_internal
  src/code64/gr64/brushes.cpp src/code64/gr64/drawing_setters.cpp src/code64/gr64/paths.cpp
  src/code64/gr64/text/text_fonts.cpp)
melv_compile_alone(melvui_internal
  src/code64/ui64/context/ui_message_box.cpp src/code64/ui64/controls/button_face.cpp
  src/code64/ui64/controls/control_dispatch.cpp src/code64/ui64/entry/document_properties.cpp
  src/code64/ui64/entry/document_sheet.cpp
  src/code64/ui64/features/common/common_input_filters.cpp
  src/code64/ui64/features/common/common_input_focus.cpp
  src/code64/ui64/features/common/common_input_hidden.cpp
  src/code64/ui64/features/common/common_module.cpp
  src/code64/ui64/features/common/common_page_controls.cpp
  src/code64/ui64/features/fonts/font_table_lines.cpp
  src/code64/ui64/features/fonts/header_font.cpp
  src/code64/ui64/features/options/free_size_pages.cpp
  src/code64/ui64/features/options/limitation_dialog.cpp
  src/code64/ui64/features/options/printer_option_module.cpp
  src/code64/ui64/features/options/printer_option_trays.cpp
  src/code64/ui64/features/presets/preset_module.cpp
  src/code64/ui64/features/presets/preset_page.cpp src/code64/ui64/features/stamps/stamp_list.cpp
  src/code64/ui64/features/stamps/stamp_module.cpp
  src/code64/ui64/features/stamps/stamp_preview.cpp src/code64/ui64/kinds/static_text.cpp
  src/code64/ui64/page/page_commands.cpp src/code64/ui64/page/preset_save_flow.cpp
  src/code64/ui64/refresh/common_control_hook.cpp src/code64/ui64/refresh/cross_page_refresh.cpp
  src/code64/ui64/refresh/page_refresh.cpp src/code64/ui64/refresh/refresh_flags.cpp
  src/code64/ui64/refresh/tray_label_painter.cpp src/code64/ui64/runner/file_dialog_request.cpp
  src/code64/ui64/services/install/batch_install.cpp
  src/code64/ui64/services/install/first_run_ini.cpp
  src/code64/ui64/services/install/folder_keys.cpp
  src/code64/ui64/services/install/install_data_files.cpp
  src/code64/ui64/services/install/install_ini_text.cpp
  src/code64/ui64/services/install/install_presets.cpp
  src/code64/ui64/services/settings/ui_presets.cpp src/code64/ui64/setup/setup_check.cpp
  src/code64/ui64/setup/terminal_server_users.cpp src/code64/ui64/setup/user_ini_lists.cpp
  src/code64/ui64/subclass/control_paint.cpp)
melv_compile_alone(melvexc_internal
  src/code64/exclude/command/command_text.cpp src/code64/exclude/numeric/caller_devmode.cpp
  src/code64/exclude/numeric/capability_dispatch.cpp
  src/code64/exclude/numeric/capability_lists.cpp
  src/code64/exclude/numeric/capability_user_lists.cpp src/code64/exclude/numeric/chapter_ops.cpp
  src/code64/exclude/numeric/file_checks.cpp src/code64/exclude/numeric/session_lifecycle.cpp
  src/code64/exclude/numeric/status_table.cpp src/code64/exclude/status/records_features.cpp
  src/code64/exclude/status/records_finishing.cpp src/code64/exclude/status/records_job.cpp
  src/code64/exclude/status/records_layout.cpp src/code64/exclude/status/records_paper.cpp
  src/code64/exclude/status/records_settings_file.cpp
  src/code64/exclude/status/records_user_macro.cpp
  src/code64/exclude/status/records_watermark.cpp)
melv_compile_alone(melvprint_lib
  tools/melvprint/vector/vector_target.cpp)
