" Orv colours for Vim and Neovim, as orvc reads the text in its default (engine) mode: a keyword
" in small letters only and only as a whole word ('IF' and 'format' are names), comments before
" anything else (also inside strings), and SQF between 'sqf:' and 'sqf' but not after 'case'.
if exists("b:current_syntax")
  finish
endif

syntax case match
" Letters, digits, '_' and every byte from 0x80 continue a name.
syntax iskeyword @,48-57,_,128-255

syntax keyword orvKeyword var if while switch for each func case default return
syntax keyword orvBoolean true false
syntax match orvElse /\<else\>\ze\_s*\(\/\/\|\/\*\|{\)/
syntax match orvNumber /\<\d\+\(\.\d\+\)\=\>/
syntax match orvCommand /\$\s*\zs\k\+/
syntax match orvFunction /\<\k\+\ze\s*(/
syntax match orvOperator /[=<>!&|+\-*\/%^]/
syntax match orvDelimiter /[;,:(){}$]/

" A string: a backslash protects the next character; comments still cut through it.
syntax region orvString start=/"/ skip=/\\./ end=/"/ contains=orvLineComment,orvBlockComment
" Inline SQF, but not the label of 'case sqf:'.
syntax region orvSqf matchgroup=orvSqfMarker start=/\(\<case\_s*\)\@<!\<sqf\>\s*:/ end=/\<sqf\>/ contains=orvLineComment,orvBlockComment,orvSqfString
syntax region orvSqfString start=/"/ skip=/""/ end=/"/ contained

syntax match orvLineComment /\/\/.*$/
syntax region orvBlockComment start=/\/\*/ end=/\*\//

highlight default link orvKeyword Keyword
highlight default link orvElse Keyword
highlight default link orvBoolean Boolean
highlight default link orvNumber Number
highlight default link orvCommand Function
highlight default link orvFunction Function
highlight default link orvOperator Operator
highlight default link orvDelimiter Delimiter
highlight default link orvString String
highlight default link orvSqf PreProc
highlight default link orvSqfMarker Keyword
highlight default link orvSqfString String
highlight default link orvLineComment Comment
highlight default link orvBlockComment Comment

let b:current_syntax = "orv"
