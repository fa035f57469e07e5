# Renders the Markdown file SOURCE, tables included, into the web page OUTPUT with cmark-gfm;
# the page's title is the file's first heading. A link to a Markdown file beside it
# ("recording.md") becomes a link to that file's page ("recording.html"), which the package
# renders beside this one.
#   cmake -DCMARK=... -DSOURCE=... -DOUTPUT=... -P Manual.cmake
execute_process(COMMAND ${CMARK} --extension table --to html ${SOURCE} OUTPUT_VARIABLE body
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "href=\"([^\":/#]+)\\.md(#[^\"]*|)\"" "href=\"\\1.html\\2\"" body "${body}")
string(REGEX MATCH "<h1>([^<]*)</h1>" heading "${body}")
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${CMAKE_MATCH_1}</title>
<style>body { font-family: sans-serif; max-width: 50em; margin: 1em auto; padding: 0 1em; }
table { border-collapse: collapse; } td, th { border: 1px solid #aaa; padding: 0.2em 0.5em; }
pre { background: #f4f4f4; padding: 0.5em; white-space: pre-wrap; overflow-wrap: anywhere; }
code { overflow-wrap: break-word; }</style>
</head>
<body>
${body}</body>
</html>
")
