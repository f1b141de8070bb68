# vx_add_version_info(target DESCRIPTION text ORIGINAL file-name)
# Gives an executable or DLL its VERSIONINFO resource.
function(vx_add_version_info target)
endfunction()
