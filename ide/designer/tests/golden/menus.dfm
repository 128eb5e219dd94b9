object DesignForm: TDesignForm
  Left = 0
  Top = 0
  Caption = 'Menus'
  Menu = MainMenu1
  object MainMenu1: CMainMenu
    Left = 8
    Top = 8
    object File1: CMenuItem
      Caption = '&File'
      object Open1: CMenuItem
        Caption = '&Open...'
        ShortCut = 16463
        OnClick = Open1Click
      end
      object N1: CMenuItem
        Caption = '-'
      end
      object Exit1: CMenuItem
        Caption = 'E&xit'
        OnClick = Exit1Click
      end
    end
    object Help1: CMenuItem
      Caption = '&Help'
    end
  end
  object PopupMenu1: CPopupMenu
    Left = 40
    Top = 8
    object Copy1: CMenuItem
      Caption = 'Copy'
    end
  end
  object Panel1: CPanel
    Left = 0
    Top = 0
    Width = 200
    Height = 41
    PopupMenu = PopupMenu1
    TabOrder = 0
  end
end
