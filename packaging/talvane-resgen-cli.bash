# talvane-resgen-cli(1) completion                         -*- shell-script -*-

_talvane_resgen_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local generation_options='--kind --band --shape --inner --outer --thickness --to --width
        --distribution --per-sphere --count --radius --rate --flat --center --seed --min-gap
        --clear-of --output --append --force --preview --help --version'

    # The subcommand, if the first word is one; other words there are options and their
    # values, so a value that reads "check" does not count.
    local command=
    ((cword > 1)) && [[ ${words[1]} == @(check|map) ]] && command=${words[1]}

    case $prev in
        --kind)
            COMPREPLY=($(compgen -W 'asteroid dustcloud' -- "$cur"))
            return
            ;;
        --band)
            COMPREPLY=($(compgen -W 'really-far far close really-close' -- "$cur"))
            return
            ;;
        --shape)
            COMPREPLY=($(compgen -W 'ball shell ring lane' -- "$cur"))
            return
            ;;
        --rate)
            COMPREPLY=($(compgen -W '0 1 2 3 4 5 6 7' -- "$cur"))
            return
            ;;
        --output | --append | --clear-of)
            _filedir
            return
            ;;
        --preview | --svg)
            _filedir svg
            return
            ;;
        --distribution | --per-sphere | --count | --radius | --flat | --center | --seed | \
            --min-gap | --inner | --outer | --thickness | --to | --width | --max-overlaps)
            # Numbers and names of the user's own choosing.
            return
            ;;
    esac
    $split && return

    case $command in
        check)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--max-overlaps --help' -- "$cur"))
            else
                _filedir
            fi
            ;;
        map)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--svg --help' -- "$cur"))
            else
                _filedir
            fi
            ;;
        *)
            if ((cword == 1)) && [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -W 'check map' -- "$cur"))
            else
                # Generation takes no other arguments, so options are all there is to offer.
                COMPREPLY=($(compgen -W "$generation_options" -- "$cur"))
            fi
            ;;
    esac
} &&
    complete -F _talvane_resgen_cli talvane-resgen-cli

# ex: filetype=sh
