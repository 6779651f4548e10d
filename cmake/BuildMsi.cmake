# cmake -DSOURCE_DIR=... -DSTAGE=... -DVERSION=... -DOUTPUT=... -DWIXL=...
#       -DMSIBUILD=... -DMSIINFO=... -P BuildMsi.cmake
# The Windows Installer package of what `cmake --install` put in STAGE, built
# by wixl. wixl has no Environment element, so the table that puts
# Program Files\price\bin at the end of the system PATH (and takes it off
# again on removal), and the two actions that apply it, are added to the
# package afterwards with msibuild.
set(PRICE_MSI_VERSION ${VERSION})
get_filename_component(work ${STAGE} DIRECTORY)
set(work ${work}/msi-${VERSION})
file(MAKE_DIRECTORY ${work})
configure_file(${SOURCE_DIR}/packaging/price.wxs.in ${work}/price.wxs @ONLY)
# wixl takes the files' paths as relative to where it runs.
execute_process(COMMAND ${WIXL} -a x64 -o ${OUTPUT}.part ${work}/price.wxs WORKING_DIRECTORY ${STAGE}
                COMMAND_ERROR_IS_FATAL ANY)

# Environment: "=" sets the variable on installation, "-" removes the value on
# removal, "*" makes it the system's; "[~];" appends to the value there.
file(WRITE ${work}/Environment.idt
     "Environment\tName\tValue\tComponent_\n"
     "s72\tl255\tL255\ts72\n"
     "Environment\tEnvironment\n"
     "PATH\t=-*PATH\t[~];[INSTALLDIR]bin\tPrograms\n")
execute_process(COMMAND ${MSIINFO} export ${OUTPUT}.part InstallExecuteSequence
                OUTPUT_VARIABLE sequence COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${work}/InstallExecuteSequence.idt
     "${sequence}RemoveEnvironmentStrings\t\t3300\r\nWriteEnvironmentStrings\t\t5200\r\n")
execute_process(COMMAND ${MSIBUILD} ${OUTPUT}.part -i ${work}/Environment.idt
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MSIBUILD} ${OUTPUT}.part -i ${work}/InstallExecuteSequence.idt
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUTPUT}.part ${OUTPUT})
